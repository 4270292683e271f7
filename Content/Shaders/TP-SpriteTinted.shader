// The atlas sprites' tinted shader (kind 4, hidden from the shader list):
// the atlas texture's alpha with the tint colour's colour, alpha-blended, no
// depth writes (flashes of a sprite in one colour).
// The quads' texture coordinates come from the atlas frame.
Shader "Hidden/TP/Sprite Tinted" {
  Properties {
    _MainTex ("Atlas Texture", 2D) = "white" {}
    _TintColor ("Tint Color", Color) = (1, 1, 1, 1)
  }
  SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
    Pass {
      Cull Off
      Lighting Off
      ZWrite Off
      Fog { Mode Off }
      Blend SrcAlpha OneMinusSrcAlpha
      Program "vp" {
        SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying mediump vec2 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform lowp vec4 _TintColor;
varying mediump vec2 xlv_TEXCOORD0;
void main() { gl_FragColor = vec4(_TintColor.rgb, texture2D(_MainTex, xlv_TEXCOORD0).a * _TintColor.a); }
#endif
"
        }
        SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out mediump vec2 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _TintColor;
in mediump vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main() { _glesFragColor = vec4(_TintColor.rgb, texture(_MainTex, xlv_TEXCOORD0).a * _TintColor.a); }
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
