// A GLSL pass that paints the property colour (the shader tool's first
// pixel check).
Shader "Demo/Color" {
  Properties {
    _Color ("Colour", Color) = (0, 0.5, 1, 1)
  }
  SubShader {
    Pass {
      Program "vp" {
        SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
void main() { gl_FragColor = _Color; }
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
uniform lowp vec4 _Color;
out lowp vec4 _glesFragColor;
void main() { _glesFragColor = _Color; }
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "!!GLES" }
        SubProgram "gles3 " { "!!GLES3" }
      }
    }
  }
  Fallback Off
}
