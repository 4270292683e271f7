// The camera depth texture's replacement shader: opaque objects write their
// depth only.
Shader "Hidden/Camera-DepthTexture" {
  SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
      Fog { Mode Off }
      Program "vp" {
        SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
void main() { gl_FragColor = vec4(0.0); }
#endif
"
        }
        SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragColor;
void main() { _glesFragColor = vec4(0.0); }
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "!!GLES"  }
        SubProgram "gles3 " { "!!GLES3"  }
      }
    }
  }
  Fallback Off
}
