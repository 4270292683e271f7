// Softens a screen-space shadow texture: five taps of _MainTex, along two offsets
// (_BlurOffsets, in texture units).
Shader "Hidden/Shadow-ScreenBlurRotated" {
  Properties {
    _MainTex ("Base", 2D) = "white" {}
  }
  SubShader {
    Pass {
      ZTest Always
      Cull Off
      ZWrite Off
      Fog { Mode Off }
      Program "vp" {
        SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec2 xlv_TEXCOORD0;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; xlv_TEXCOORD0 = _glesMultiTexCoord0.xy; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _MainTex;
uniform highp vec4 _BlurOffsets;
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    highp vec2 a = _BlurOffsets.xy;
    highp vec2 b = _BlurOffsets.zw;
    lowp float s = texture2D(_MainTex, xlv_TEXCOORD0).r * 0.4;
    s += texture2D(_MainTex, xlv_TEXCOORD0 + a).r * 0.15;
    s += texture2D(_MainTex, xlv_TEXCOORD0 - a).r * 0.15;
    s += texture2D(_MainTex, xlv_TEXCOORD0 + b).r * 0.15;
    s += texture2D(_MainTex, xlv_TEXCOORD0 - b).r * 0.15;
    gl_FragColor = vec4(s);
}
#endif
"
        }
        SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 xlv_TEXCOORD0;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; xlv_TEXCOORD0 = _glesMultiTexCoord0.xy; }
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragColor;
uniform sampler2D _MainTex;
uniform highp vec4 _BlurOffsets;
in highp vec2 xlv_TEXCOORD0;
void main()
{
    highp vec2 a = _BlurOffsets.xy;
    highp vec2 b = _BlurOffsets.zw;
    lowp float s = texture(_MainTex, xlv_TEXCOORD0).r * 0.4;
    s += texture(_MainTex, xlv_TEXCOORD0 + a).r * 0.15;
    s += texture(_MainTex, xlv_TEXCOORD0 - a).r * 0.15;
    s += texture(_MainTex, xlv_TEXCOORD0 + b).r * 0.15;
    s += texture(_MainTex, xlv_TEXCOORD0 - b).r * 0.15;
    _glesFragColor = vec4(s);
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "!!GLES" SetTexture 0 [_MainTex] 2D }
        SubProgram "gles3 " { "!!GLES3" SetTexture 0 [_MainTex] 2D }
      }
    }
  }
  Fallback Off
}
