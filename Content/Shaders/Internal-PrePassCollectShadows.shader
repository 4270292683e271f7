// The main directional light's shadows collected into a screen-space texture:
// each pixel's world position from the depth texture, looked up in the shadow
// map (1 lit, the shadow strength's complement shadowed).
Shader "Hidden/Internal-PrePassCollectShadows" {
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
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    xlv_TEXCOORD1 = _glesNormal * vec3(1.0, 1.0, -1.0);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _CameraToWorld;
uniform sampler2D _CameraDepthTexture;
highp vec3 WorldFromRay(highp vec3 ray, highp vec2 uv)
{
    highp float d = texture2D(_CameraDepthTexture, uv).r;
    highp float linear01 = 1.0 / (_ZBufferParams.x * d + _ZBufferParams.y);
    highp vec3 p = ray * (_ProjectionParams.z / ray.z) * linear01;
    return (_CameraToWorld * vec4(p, 1.0)).xyz;
}

uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
uniform sampler2D _ShadowMapTexture;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec3 world = WorldFromRay(xlv_TEXCOORD1, xlv_TEXCOORD0);
    highp vec4 coord = _World2Shadow * vec4(world, 1.0);
    highp float stored = texture2D(_ShadowMapTexture, coord.xy).r;
    highp float shadow = stored < coord.z ? _LightShadowData.x : 1.0;
    gl_FragColor = vec4(shadow);
}
#endif
"
        }
        SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    xlv_TEXCOORD1 = _glesNormal * vec3(1.0, 1.0, -1.0);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragColor;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _CameraToWorld;
uniform sampler2D _CameraDepthTexture;
highp vec3 WorldFromRay(highp vec3 ray, highp vec2 uv)
{
    highp float d = texture(_CameraDepthTexture, uv).r;
    highp float linear01 = 1.0 / (_ZBufferParams.x * d + _ZBufferParams.y);
    highp vec3 p = ray * (_ProjectionParams.z / ray.z) * linear01;
    return (_CameraToWorld * vec4(p, 1.0)).xyz;
}

uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
uniform sampler2D _ShadowMapTexture;
in highp vec2 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec3 world = WorldFromRay(xlv_TEXCOORD1, xlv_TEXCOORD0);
    highp vec4 coord = _World2Shadow * vec4(world, 1.0);
    highp float stored = texture(_ShadowMapTexture, coord.xy).r;
    highp float shadow = stored < coord.z ? _LightShadowData.x : 1.0;
    _glesFragColor = vec4(shadow);
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "!!GLES" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_ShadowMapTexture] 2D }
        SubProgram "gles3 " { "!!GLES3" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_ShadowMapTexture] 2D }
      }
    }
  }
  Fallback Off
}
