// The level scene's dimming pass: the property colour scaled by the scene dimmer's amount and pulled towards its
// grey by the contrast (both 1 leave the colour as Demo/Color paints it).
Shader "Demo/Dim" {
  Properties {
    _Color ("Colour", Color) = (0, 0.5, 1, 1)
    _SceneDimAmount ("Dim amount", Float) = 1
    _SceneDimContrast ("Dim contrast", Float) = 1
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
uniform mediump float _SceneDimAmount;
uniform mediump float _SceneDimContrast;
void main()
{
  lowp vec3 grey = vec3(dot(_Color.rgb, vec3(0.3, 0.59, 0.11)));
  gl_FragColor = vec4(mix(grey, _Color.rgb, _SceneDimContrast) * _SceneDimAmount, _Color.a);
}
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
uniform mediump float _SceneDimAmount;
uniform mediump float _SceneDimContrast;
out lowp vec4 _glesFragColor;
void main()
{
  lowp vec3 grey = vec3(dot(_Color.rgb, vec3(0.3, 0.59, 0.11)));
  _glesFragColor = vec4(mix(grey, _Color.rgb, _SceneDimContrast) * _SceneDimAmount, _Color.a);
}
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
