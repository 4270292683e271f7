// The atlas sprites' cut-out shader (kind 1): the atlas texture times the
// material colour, texels under half opacity dropped, depth written.
// The quads' texture coordinates come from the atlas frame.
Shader "TP/Sprite Cutout" {
  Properties {
    _MainTex ("Atlas Texture", 2D) = "white" {}
    _Color ("Main Color", Color) = (1, 1, 1, 1)
  }
  SubShader {
    Tags { "Queue" = "AlphaTest" "IgnoreProjector" = "True" "RenderType" = "TransparentCutout" }
    Pass {
      Cull Off
      Lighting Off
      ZWrite On
      Fog { Mode Off }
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
uniform lowp vec4 _Color;
varying mediump vec2 xlv_TEXCOORD0;
void main() { lowp vec4 c = texture2D(_MainTex, xlv_TEXCOORD0) * _Color; if (c.a < 0.5) discard; gl_FragColor = c; }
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
uniform lowp vec4 _Color;
in mediump vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main() { lowp vec4 c = texture(_MainTex, xlv_TEXCOORD0) * _Color; if (c.a < 0.5) discard; _glesFragColor = c; }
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
