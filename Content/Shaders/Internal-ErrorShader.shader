// The error shader: what a shader that cannot run, and a material without a
// shader, draw with. One pass of opaque magenta through a GLSL program of
// each GLES level; the vertex program's text holds both stages, so the
// fragment programs are empty (supported, no GL object of their own).
Shader "Hidden/InternalErrorShader" {
  SubShader {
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
precision mediump float;
void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }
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
out lowp vec4 _glesFragColor;
void main() { _glesFragColor = vec4(1.0, 0.0, 1.0, 1.0); }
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
