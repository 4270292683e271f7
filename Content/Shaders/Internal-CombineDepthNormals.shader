// The depth and the normals buffer packed into one texture: the view-space
// normal's stereographic xy in red and green, the linear depth in blue and
// alpha (two 8-bit halves).
Shader "Hidden/Internal-CombineDepthNormals" {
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
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _WorldToCamera;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    highp float d = texture2D(_CameraDepthTexture, xlv_TEXCOORD0).r;
    highp float linear01 = 1.0 / (_ZBufferParams.x * d + _ZBufferParams.y);
    highp vec3 n = normalize(texture2D(_CameraNormalsTexture, xlv_TEXCOORD0).xyz * 2.0 - 1.0);
    highp vec3 view = (_WorldToCamera * vec4(n, 0.0)).xyz * vec3(1.0, 1.0, -1.0);
    highp vec2 enc = view.xy / (view.z + 1.0) / 1.7777 * 0.5 + 0.5;
    highp vec2 depth = fract(vec2(1.0, 255.0) * min(linear01, 0.99999));
    depth.x -= depth.y / 255.0;
    gl_FragColor = vec4(enc, depth);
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
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _WorldToCamera;
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
in highp vec2 xlv_TEXCOORD0;
void main()
{
    highp float d = texture(_CameraDepthTexture, xlv_TEXCOORD0).r;
    highp float linear01 = 1.0 / (_ZBufferParams.x * d + _ZBufferParams.y);
    highp vec3 n = normalize(texture(_CameraNormalsTexture, xlv_TEXCOORD0).xyz * 2.0 - 1.0);
    highp vec3 view = (_WorldToCamera * vec4(n, 0.0)).xyz * vec3(1.0, 1.0, -1.0);
    highp vec2 enc = view.xy / (view.z + 1.0) / 1.7777 * 0.5 + 0.5;
    highp vec2 depth = fract(vec2(1.0, 255.0) * min(linear01, 0.99999));
    depth.x -= depth.y / 255.0;
    _glesFragColor = vec4(enc, depth);
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "!!GLES" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_CameraNormalsTexture] 2D }
        SubProgram "gles3 " { "!!GLES3" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_CameraNormalsTexture] 2D }
      }
    }
  }
  Fallback Off
}
