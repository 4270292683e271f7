// Lens flare elements: the flare texture (_FlareTexture) times the vertex
// colour, added over everything.
Shader "Hidden/Internal-Flare" {
  SubShader {
    Tags { "Queue" = "Overlay" }
    Pass {
      ZTest Always
      Cull Off
      ZWrite Off
      Fog { Mode Off }
      Blend One One
      Program "vp" {
        SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_COLOR = _glesColor;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _FlareTexture;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main() { gl_FragColor = texture2D(_FlareTexture, xlv_TEXCOORD0) * xlv_COLOR; }
#endif
"
        }
        SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
out highp vec2 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_COLOR = _glesColor;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragColor;
uniform sampler2D _FlareTexture;
in lowp vec4 xlv_COLOR;
in highp vec2 xlv_TEXCOORD0;
void main() { _glesFragColor = texture(_FlareTexture, xlv_TEXCOORD0) * xlv_COLOR; }
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "!!GLES" SetTexture 0 [_FlareTexture] 2D }
        SubProgram "gles3 " { "!!GLES3" SetTexture 0 [_FlareTexture] 2D }
      }
    }
  }
  Fallback Off
}
