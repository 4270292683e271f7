// Softens a screen-space shadow texture: the mean of _MainTex at the pixel and at
// eight offsets around it (_BlurOffsets0 to _BlurOffsets7, in texture units),
// turned a quarter on every other pixel.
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
uniform highp vec4 _BlurOffsets0;
uniform highp vec4 _BlurOffsets1;
uniform highp vec4 _BlurOffsets2;
uniform highp vec4 _BlurOffsets3;
uniform highp vec4 _BlurOffsets4;
uniform highp vec4 _BlurOffsets5;
uniform highp vec4 _BlurOffsets6;
uniform highp vec4 _BlurOffsets7;
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    // Every other pixel turns the taps a quarter: two patterns, less banding.
    highp float turn = mod(floor(gl_FragCoord.x) + floor(gl_FragCoord.y), 2.0);
    highp float s = texture2D(_MainTex, xlv_TEXCOORD0).r;
    s += texture2D(_MainTex, xlv_TEXCOORD0 + mix(_BlurOffsets0.xy, vec2(-_BlurOffsets0.y, _BlurOffsets0.x), turn)).r;
    s += texture2D(_MainTex, xlv_TEXCOORD0 + mix(_BlurOffsets1.xy, vec2(-_BlurOffsets1.y, _BlurOffsets1.x), turn)).r;
    s += texture2D(_MainTex, xlv_TEXCOORD0 + mix(_BlurOffsets2.xy, vec2(-_BlurOffsets2.y, _BlurOffsets2.x), turn)).r;
    s += texture2D(_MainTex, xlv_TEXCOORD0 + mix(_BlurOffsets3.xy, vec2(-_BlurOffsets3.y, _BlurOffsets3.x), turn)).r;
    s += texture2D(_MainTex, xlv_TEXCOORD0 + mix(_BlurOffsets4.xy, vec2(-_BlurOffsets4.y, _BlurOffsets4.x), turn)).r;
    s += texture2D(_MainTex, xlv_TEXCOORD0 + mix(_BlurOffsets5.xy, vec2(-_BlurOffsets5.y, _BlurOffsets5.x), turn)).r;
    s += texture2D(_MainTex, xlv_TEXCOORD0 + mix(_BlurOffsets6.xy, vec2(-_BlurOffsets6.y, _BlurOffsets6.x), turn)).r;
    s += texture2D(_MainTex, xlv_TEXCOORD0 + mix(_BlurOffsets7.xy, vec2(-_BlurOffsets7.y, _BlurOffsets7.x), turn)).r;
    gl_FragColor = vec4(s / 9.0);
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
uniform highp vec4 _BlurOffsets0;
uniform highp vec4 _BlurOffsets1;
uniform highp vec4 _BlurOffsets2;
uniform highp vec4 _BlurOffsets3;
uniform highp vec4 _BlurOffsets4;
uniform highp vec4 _BlurOffsets5;
uniform highp vec4 _BlurOffsets6;
uniform highp vec4 _BlurOffsets7;
in highp vec2 xlv_TEXCOORD0;
void main()
{
    // Every other pixel turns the taps a quarter: two patterns, less banding.
    highp float turn = mod(floor(gl_FragCoord.x) + floor(gl_FragCoord.y), 2.0);
    highp float s = texture(_MainTex, xlv_TEXCOORD0).r;
    s += texture(_MainTex, xlv_TEXCOORD0 + mix(_BlurOffsets0.xy, vec2(-_BlurOffsets0.y, _BlurOffsets0.x), turn)).r;
    s += texture(_MainTex, xlv_TEXCOORD0 + mix(_BlurOffsets1.xy, vec2(-_BlurOffsets1.y, _BlurOffsets1.x), turn)).r;
    s += texture(_MainTex, xlv_TEXCOORD0 + mix(_BlurOffsets2.xy, vec2(-_BlurOffsets2.y, _BlurOffsets2.x), turn)).r;
    s += texture(_MainTex, xlv_TEXCOORD0 + mix(_BlurOffsets3.xy, vec2(-_BlurOffsets3.y, _BlurOffsets3.x), turn)).r;
    s += texture(_MainTex, xlv_TEXCOORD0 + mix(_BlurOffsets4.xy, vec2(-_BlurOffsets4.y, _BlurOffsets4.x), turn)).r;
    s += texture(_MainTex, xlv_TEXCOORD0 + mix(_BlurOffsets5.xy, vec2(-_BlurOffsets5.y, _BlurOffsets5.x), turn)).r;
    s += texture(_MainTex, xlv_TEXCOORD0 + mix(_BlurOffsets6.xy, vec2(-_BlurOffsets6.y, _BlurOffsets6.x), turn)).r;
    s += texture(_MainTex, xlv_TEXCOORD0 + mix(_BlurOffsets7.xy, vec2(-_BlurOffsets7.y, _BlurOffsets7.x), turn)).r;
    _glesFragColor = vec4(s / 9.0);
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
