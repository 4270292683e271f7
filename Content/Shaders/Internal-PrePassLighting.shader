// The deferred light pass: one light's diffuse light at each pixel, from the
// normals buffer (world normals) and the depth texture. Pass 0 (LDR) multiplies
// exp2(-light) into a buffer cleared to white; pass 1 (HDR) adds the light into
// a buffer cleared to black. The engine sets the stencil, depth and cull state.
// The built-in attenuation ramp is an alpha texture: its alpha is read.
Shader "Hidden/Internal-PrePassLighting" {
  SubShader {
    Pass {
      ZWrite Off
      Fog { Mode Off }
      Blend DstColor Zero
      Program "vp" {
        SubProgram "gles " { Keywords { "POINT" }
"!!GLES
#define POINT 1
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
    highp vec3 view = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(view, _glesNormal, _LightAsQuad) * vec3(1.0, 1.0, -1.0);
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

uniform sampler2D _CameraNormalsTexture;
uniform sampler2D _LightTextureB0;
uniform sampler2D _LightTexture0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;
    highp vec3 world = WorldFromRay(xlv_TEXCOORD1, uv);
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#else
    highp vec3 offset = _LightPos.xyz - world;
    highp vec3 toLight = normalize(offset);
    highp float atten = texture2D(_LightTextureB0, vec2(dot(offset, offset) * _LightPos.w)).w;
#endif
#if defined(SPOT)
    highp vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture2D(_LightTexture0, cookie.xy / cookie.w).w * float(cookie.w < 0.0);
#endif
    highp vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * atten;
#ifdef HDR_PASS
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
"
        }
        SubProgram "gles3 " { Keywords { "POINT" }
"!!GLES3#version 300 es
#define POINT 1
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
    highp vec3 view = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(view, _glesNormal, _LightAsQuad) * vec3(1.0, 1.0, -1.0);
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

uniform sampler2D _CameraNormalsTexture;
uniform sampler2D _LightTextureB0;
uniform sampler2D _LightTexture0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;
    highp vec3 world = WorldFromRay(xlv_TEXCOORD1, uv);
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#else
    highp vec3 offset = _LightPos.xyz - world;
    highp vec3 toLight = normalize(offset);
    highp float atten = texture(_LightTextureB0, vec2(dot(offset, offset) * _LightPos.w)).w;
#endif
#if defined(SPOT)
    highp vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture(_LightTexture0, cookie.xy / cookie.w).w * float(cookie.w < 0.0);
#endif
    highp vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * atten;
#ifdef HDR_PASS
    _glesFragColor = vec4(light, 1.0);
#else
    _glesFragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
"
        }
        SubProgram "gles " { Keywords { "SPOT" }
"!!GLES
#define SPOT 1
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
    highp vec3 view = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(view, _glesNormal, _LightAsQuad) * vec3(1.0, 1.0, -1.0);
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

uniform sampler2D _CameraNormalsTexture;
uniform sampler2D _LightTextureB0;
uniform sampler2D _LightTexture0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;
    highp vec3 world = WorldFromRay(xlv_TEXCOORD1, uv);
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#else
    highp vec3 offset = _LightPos.xyz - world;
    highp vec3 toLight = normalize(offset);
    highp float atten = texture2D(_LightTextureB0, vec2(dot(offset, offset) * _LightPos.w)).w;
#endif
#if defined(SPOT)
    highp vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture2D(_LightTexture0, cookie.xy / cookie.w).w * float(cookie.w < 0.0);
#endif
    highp vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * atten;
#ifdef HDR_PASS
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
"
        }
        SubProgram "gles3 " { Keywords { "SPOT" }
"!!GLES3#version 300 es
#define SPOT 1
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
    highp vec3 view = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(view, _glesNormal, _LightAsQuad) * vec3(1.0, 1.0, -1.0);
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

uniform sampler2D _CameraNormalsTexture;
uniform sampler2D _LightTextureB0;
uniform sampler2D _LightTexture0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;
    highp vec3 world = WorldFromRay(xlv_TEXCOORD1, uv);
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#else
    highp vec3 offset = _LightPos.xyz - world;
    highp vec3 toLight = normalize(offset);
    highp float atten = texture(_LightTextureB0, vec2(dot(offset, offset) * _LightPos.w)).w;
#endif
#if defined(SPOT)
    highp vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture(_LightTexture0, cookie.xy / cookie.w).w * float(cookie.w < 0.0);
#endif
    highp vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * atten;
#ifdef HDR_PASS
    _glesFragColor = vec4(light, 1.0);
#else
    _glesFragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
"
        }
        SubProgram "gles " { Keywords { "DIRECTIONAL" }
"!!GLES
#define DIRECTIONAL 1
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
    highp vec3 view = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(view, _glesNormal, _LightAsQuad) * vec3(1.0, 1.0, -1.0);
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

uniform sampler2D _CameraNormalsTexture;
uniform sampler2D _LightTextureB0;
uniform sampler2D _LightTexture0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;
    highp vec3 world = WorldFromRay(xlv_TEXCOORD1, uv);
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#else
    highp vec3 offset = _LightPos.xyz - world;
    highp vec3 toLight = normalize(offset);
    highp float atten = texture2D(_LightTextureB0, vec2(dot(offset, offset) * _LightPos.w)).w;
#endif
#if defined(SPOT)
    highp vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture2D(_LightTexture0, cookie.xy / cookie.w).w * float(cookie.w < 0.0);
#endif
    highp vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * atten;
#ifdef HDR_PASS
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
"
        }
        SubProgram "gles3 " { Keywords { "DIRECTIONAL" }
"!!GLES3#version 300 es
#define DIRECTIONAL 1
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
    highp vec3 view = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(view, _glesNormal, _LightAsQuad) * vec3(1.0, 1.0, -1.0);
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

uniform sampler2D _CameraNormalsTexture;
uniform sampler2D _LightTextureB0;
uniform sampler2D _LightTexture0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;
    highp vec3 world = WorldFromRay(xlv_TEXCOORD1, uv);
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#else
    highp vec3 offset = _LightPos.xyz - world;
    highp vec3 toLight = normalize(offset);
    highp float atten = texture(_LightTextureB0, vec2(dot(offset, offset) * _LightPos.w)).w;
#endif
#if defined(SPOT)
    highp vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture(_LightTexture0, cookie.xy / cookie.w).w * float(cookie.w < 0.0);
#endif
    highp vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * atten;
#ifdef HDR_PASS
    _glesFragColor = vec4(light, 1.0);
#else
    _glesFragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
"
        }
        SubProgram "gles " { Keywords { "POINT_COOKIE" }
"!!GLES
#define POINT_COOKIE 1
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
    highp vec3 view = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(view, _glesNormal, _LightAsQuad) * vec3(1.0, 1.0, -1.0);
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

uniform sampler2D _CameraNormalsTexture;
uniform sampler2D _LightTextureB0;
uniform sampler2D _LightTexture0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;
    highp vec3 world = WorldFromRay(xlv_TEXCOORD1, uv);
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#else
    highp vec3 offset = _LightPos.xyz - world;
    highp vec3 toLight = normalize(offset);
    highp float atten = texture2D(_LightTextureB0, vec2(dot(offset, offset) * _LightPos.w)).w;
#endif
#if defined(SPOT)
    highp vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture2D(_LightTexture0, cookie.xy / cookie.w).w * float(cookie.w < 0.0);
#endif
    highp vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * atten;
#ifdef HDR_PASS
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
"
        }
        SubProgram "gles3 " { Keywords { "POINT_COOKIE" }
"!!GLES3#version 300 es
#define POINT_COOKIE 1
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
    highp vec3 view = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(view, _glesNormal, _LightAsQuad) * vec3(1.0, 1.0, -1.0);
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

uniform sampler2D _CameraNormalsTexture;
uniform sampler2D _LightTextureB0;
uniform sampler2D _LightTexture0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;
    highp vec3 world = WorldFromRay(xlv_TEXCOORD1, uv);
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#else
    highp vec3 offset = _LightPos.xyz - world;
    highp vec3 toLight = normalize(offset);
    highp float atten = texture(_LightTextureB0, vec2(dot(offset, offset) * _LightPos.w)).w;
#endif
#if defined(SPOT)
    highp vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture(_LightTexture0, cookie.xy / cookie.w).w * float(cookie.w < 0.0);
#endif
    highp vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * atten;
#ifdef HDR_PASS
    _glesFragColor = vec4(light, 1.0);
#else
    _glesFragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
"
        }
        SubProgram "gles " { Keywords { "DIRECTIONAL_COOKIE" }
"!!GLES
#define DIRECTIONAL_COOKIE 1
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
    highp vec3 view = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(view, _glesNormal, _LightAsQuad) * vec3(1.0, 1.0, -1.0);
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

uniform sampler2D _CameraNormalsTexture;
uniform sampler2D _LightTextureB0;
uniform sampler2D _LightTexture0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;
    highp vec3 world = WorldFromRay(xlv_TEXCOORD1, uv);
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#else
    highp vec3 offset = _LightPos.xyz - world;
    highp vec3 toLight = normalize(offset);
    highp float atten = texture2D(_LightTextureB0, vec2(dot(offset, offset) * _LightPos.w)).w;
#endif
#if defined(SPOT)
    highp vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture2D(_LightTexture0, cookie.xy / cookie.w).w * float(cookie.w < 0.0);
#endif
    highp vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * atten;
#ifdef HDR_PASS
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
"
        }
        SubProgram "gles3 " { Keywords { "DIRECTIONAL_COOKIE" }
"!!GLES3#version 300 es
#define DIRECTIONAL_COOKIE 1
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
    highp vec3 view = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(view, _glesNormal, _LightAsQuad) * vec3(1.0, 1.0, -1.0);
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

uniform sampler2D _CameraNormalsTexture;
uniform sampler2D _LightTextureB0;
uniform sampler2D _LightTexture0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;
    highp vec3 world = WorldFromRay(xlv_TEXCOORD1, uv);
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#else
    highp vec3 offset = _LightPos.xyz - world;
    highp vec3 toLight = normalize(offset);
    highp float atten = texture(_LightTextureB0, vec2(dot(offset, offset) * _LightPos.w)).w;
#endif
#if defined(SPOT)
    highp vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture(_LightTexture0, cookie.xy / cookie.w).w * float(cookie.w < 0.0);
#endif
    highp vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * atten;
#ifdef HDR_PASS
    _glesFragColor = vec4(light, 1.0);
#else
    _glesFragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { Keywords { "POINT" } "!!GLES" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_CameraNormalsTexture] 2D SetTexture 2 [_LightTextureB0] 2D SetTexture 3 [_LightTexture0] 2D }
        SubProgram "gles3 " { Keywords { "POINT" } "!!GLES3" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_CameraNormalsTexture] 2D SetTexture 2 [_LightTextureB0] 2D SetTexture 3 [_LightTexture0] 2D }
        SubProgram "gles " { Keywords { "SPOT" } "!!GLES" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_CameraNormalsTexture] 2D SetTexture 2 [_LightTextureB0] 2D SetTexture 3 [_LightTexture0] 2D }
        SubProgram "gles3 " { Keywords { "SPOT" } "!!GLES3" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_CameraNormalsTexture] 2D SetTexture 2 [_LightTextureB0] 2D SetTexture 3 [_LightTexture0] 2D }
        SubProgram "gles " { Keywords { "DIRECTIONAL" } "!!GLES" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_CameraNormalsTexture] 2D SetTexture 2 [_LightTextureB0] 2D SetTexture 3 [_LightTexture0] 2D }
        SubProgram "gles3 " { Keywords { "DIRECTIONAL" } "!!GLES3" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_CameraNormalsTexture] 2D SetTexture 2 [_LightTextureB0] 2D SetTexture 3 [_LightTexture0] 2D }
        SubProgram "gles " { Keywords { "POINT_COOKIE" } "!!GLES" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_CameraNormalsTexture] 2D SetTexture 2 [_LightTextureB0] 2D SetTexture 3 [_LightTexture0] 2D }
        SubProgram "gles3 " { Keywords { "POINT_COOKIE" } "!!GLES3" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_CameraNormalsTexture] 2D SetTexture 2 [_LightTextureB0] 2D SetTexture 3 [_LightTexture0] 2D }
        SubProgram "gles " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLES" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_CameraNormalsTexture] 2D SetTexture 2 [_LightTextureB0] 2D SetTexture 3 [_LightTexture0] 2D }
        SubProgram "gles3 " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLES3" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_CameraNormalsTexture] 2D SetTexture 2 [_LightTextureB0] 2D SetTexture 3 [_LightTexture0] 2D }
      }
    }
    Pass {
      ZWrite Off
      Fog { Mode Off }
      Blend One One
      Program "vp" {
        SubProgram "gles " { Keywords { "POINT" }
"!!GLES
#define POINT 1
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
    highp vec3 view = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(view, _glesNormal, _LightAsQuad) * vec3(1.0, 1.0, -1.0);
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

uniform sampler2D _CameraNormalsTexture;
uniform sampler2D _LightTextureB0;
uniform sampler2D _LightTexture0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;
    highp vec3 world = WorldFromRay(xlv_TEXCOORD1, uv);
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#else
    highp vec3 offset = _LightPos.xyz - world;
    highp vec3 toLight = normalize(offset);
    highp float atten = texture2D(_LightTextureB0, vec2(dot(offset, offset) * _LightPos.w)).w;
#endif
#if defined(SPOT)
    highp vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture2D(_LightTexture0, cookie.xy / cookie.w).w * float(cookie.w < 0.0);
#endif
    highp vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * atten;
#if 1
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
"
        }
        SubProgram "gles3 " { Keywords { "POINT" }
"!!GLES3#version 300 es
#define POINT 1
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
    highp vec3 view = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(view, _glesNormal, _LightAsQuad) * vec3(1.0, 1.0, -1.0);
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

uniform sampler2D _CameraNormalsTexture;
uniform sampler2D _LightTextureB0;
uniform sampler2D _LightTexture0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;
    highp vec3 world = WorldFromRay(xlv_TEXCOORD1, uv);
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#else
    highp vec3 offset = _LightPos.xyz - world;
    highp vec3 toLight = normalize(offset);
    highp float atten = texture(_LightTextureB0, vec2(dot(offset, offset) * _LightPos.w)).w;
#endif
#if defined(SPOT)
    highp vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture(_LightTexture0, cookie.xy / cookie.w).w * float(cookie.w < 0.0);
#endif
    highp vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * atten;
#if 1
    _glesFragColor = vec4(light, 1.0);
#else
    _glesFragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
"
        }
        SubProgram "gles " { Keywords { "SPOT" }
"!!GLES
#define SPOT 1
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
    highp vec3 view = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(view, _glesNormal, _LightAsQuad) * vec3(1.0, 1.0, -1.0);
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

uniform sampler2D _CameraNormalsTexture;
uniform sampler2D _LightTextureB0;
uniform sampler2D _LightTexture0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;
    highp vec3 world = WorldFromRay(xlv_TEXCOORD1, uv);
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#else
    highp vec3 offset = _LightPos.xyz - world;
    highp vec3 toLight = normalize(offset);
    highp float atten = texture2D(_LightTextureB0, vec2(dot(offset, offset) * _LightPos.w)).w;
#endif
#if defined(SPOT)
    highp vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture2D(_LightTexture0, cookie.xy / cookie.w).w * float(cookie.w < 0.0);
#endif
    highp vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * atten;
#if 1
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
"
        }
        SubProgram "gles3 " { Keywords { "SPOT" }
"!!GLES3#version 300 es
#define SPOT 1
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
    highp vec3 view = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(view, _glesNormal, _LightAsQuad) * vec3(1.0, 1.0, -1.0);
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

uniform sampler2D _CameraNormalsTexture;
uniform sampler2D _LightTextureB0;
uniform sampler2D _LightTexture0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;
    highp vec3 world = WorldFromRay(xlv_TEXCOORD1, uv);
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#else
    highp vec3 offset = _LightPos.xyz - world;
    highp vec3 toLight = normalize(offset);
    highp float atten = texture(_LightTextureB0, vec2(dot(offset, offset) * _LightPos.w)).w;
#endif
#if defined(SPOT)
    highp vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture(_LightTexture0, cookie.xy / cookie.w).w * float(cookie.w < 0.0);
#endif
    highp vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * atten;
#if 1
    _glesFragColor = vec4(light, 1.0);
#else
    _glesFragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
"
        }
        SubProgram "gles " { Keywords { "DIRECTIONAL" }
"!!GLES
#define DIRECTIONAL 1
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
    highp vec3 view = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(view, _glesNormal, _LightAsQuad) * vec3(1.0, 1.0, -1.0);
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

uniform sampler2D _CameraNormalsTexture;
uniform sampler2D _LightTextureB0;
uniform sampler2D _LightTexture0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;
    highp vec3 world = WorldFromRay(xlv_TEXCOORD1, uv);
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#else
    highp vec3 offset = _LightPos.xyz - world;
    highp vec3 toLight = normalize(offset);
    highp float atten = texture2D(_LightTextureB0, vec2(dot(offset, offset) * _LightPos.w)).w;
#endif
#if defined(SPOT)
    highp vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture2D(_LightTexture0, cookie.xy / cookie.w).w * float(cookie.w < 0.0);
#endif
    highp vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * atten;
#if 1
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
"
        }
        SubProgram "gles3 " { Keywords { "DIRECTIONAL" }
"!!GLES3#version 300 es
#define DIRECTIONAL 1
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
    highp vec3 view = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(view, _glesNormal, _LightAsQuad) * vec3(1.0, 1.0, -1.0);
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

uniform sampler2D _CameraNormalsTexture;
uniform sampler2D _LightTextureB0;
uniform sampler2D _LightTexture0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;
    highp vec3 world = WorldFromRay(xlv_TEXCOORD1, uv);
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#else
    highp vec3 offset = _LightPos.xyz - world;
    highp vec3 toLight = normalize(offset);
    highp float atten = texture(_LightTextureB0, vec2(dot(offset, offset) * _LightPos.w)).w;
#endif
#if defined(SPOT)
    highp vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture(_LightTexture0, cookie.xy / cookie.w).w * float(cookie.w < 0.0);
#endif
    highp vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * atten;
#if 1
    _glesFragColor = vec4(light, 1.0);
#else
    _glesFragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
"
        }
        SubProgram "gles " { Keywords { "POINT_COOKIE" }
"!!GLES
#define POINT_COOKIE 1
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
    highp vec3 view = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(view, _glesNormal, _LightAsQuad) * vec3(1.0, 1.0, -1.0);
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

uniform sampler2D _CameraNormalsTexture;
uniform sampler2D _LightTextureB0;
uniform sampler2D _LightTexture0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;
    highp vec3 world = WorldFromRay(xlv_TEXCOORD1, uv);
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#else
    highp vec3 offset = _LightPos.xyz - world;
    highp vec3 toLight = normalize(offset);
    highp float atten = texture2D(_LightTextureB0, vec2(dot(offset, offset) * _LightPos.w)).w;
#endif
#if defined(SPOT)
    highp vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture2D(_LightTexture0, cookie.xy / cookie.w).w * float(cookie.w < 0.0);
#endif
    highp vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * atten;
#if 1
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
"
        }
        SubProgram "gles3 " { Keywords { "POINT_COOKIE" }
"!!GLES3#version 300 es
#define POINT_COOKIE 1
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
    highp vec3 view = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(view, _glesNormal, _LightAsQuad) * vec3(1.0, 1.0, -1.0);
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

uniform sampler2D _CameraNormalsTexture;
uniform sampler2D _LightTextureB0;
uniform sampler2D _LightTexture0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;
    highp vec3 world = WorldFromRay(xlv_TEXCOORD1, uv);
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#else
    highp vec3 offset = _LightPos.xyz - world;
    highp vec3 toLight = normalize(offset);
    highp float atten = texture(_LightTextureB0, vec2(dot(offset, offset) * _LightPos.w)).w;
#endif
#if defined(SPOT)
    highp vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture(_LightTexture0, cookie.xy / cookie.w).w * float(cookie.w < 0.0);
#endif
    highp vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * atten;
#if 1
    _glesFragColor = vec4(light, 1.0);
#else
    _glesFragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
"
        }
        SubProgram "gles " { Keywords { "DIRECTIONAL_COOKIE" }
"!!GLES
#define DIRECTIONAL_COOKIE 1
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
    highp vec3 view = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(view, _glesNormal, _LightAsQuad) * vec3(1.0, 1.0, -1.0);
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

uniform sampler2D _CameraNormalsTexture;
uniform sampler2D _LightTextureB0;
uniform sampler2D _LightTexture0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec4 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;
    highp vec3 world = WorldFromRay(xlv_TEXCOORD1, uv);
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#else
    highp vec3 offset = _LightPos.xyz - world;
    highp vec3 toLight = normalize(offset);
    highp float atten = texture2D(_LightTextureB0, vec2(dot(offset, offset) * _LightPos.w)).w;
#endif
#if defined(SPOT)
    highp vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture2D(_LightTexture0, cookie.xy / cookie.w).w * float(cookie.w < 0.0);
#endif
    highp vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * atten;
#if 1
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
"
        }
        SubProgram "gles3 " { Keywords { "DIRECTIONAL_COOKIE" }
"!!GLES3#version 300 es
#define DIRECTIONAL_COOKIE 1
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
out highp vec4 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
    highp vec3 view = (glstate_matrix_modelview0 * _glesVertex).xyz;
    xlv_TEXCOORD1 = mix(view, _glesNormal, _LightAsQuad) * vec3(1.0, 1.0, -1.0);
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

uniform sampler2D _CameraNormalsTexture;
uniform sampler2D _LightTextureB0;
uniform sampler2D _LightTexture0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec4 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
void main()
{
    highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;
    highp vec3 world = WorldFromRay(xlv_TEXCOORD1, uv);
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#else
    highp vec3 offset = _LightPos.xyz - world;
    highp vec3 toLight = normalize(offset);
    highp float atten = texture(_LightTextureB0, vec2(dot(offset, offset) * _LightPos.w)).w;
#endif
#if defined(SPOT)
    highp vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture(_LightTexture0, cookie.xy / cookie.w).w * float(cookie.w < 0.0);
#endif
    highp vec3 light = _LightColor.rgb * max(0.0, dot(normal, toLight)) * atten;
#if 1
    _glesFragColor = vec4(light, 1.0);
#else
    _glesFragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { Keywords { "POINT" } "!!GLES" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_CameraNormalsTexture] 2D SetTexture 2 [_LightTextureB0] 2D SetTexture 3 [_LightTexture0] 2D }
        SubProgram "gles3 " { Keywords { "POINT" } "!!GLES3" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_CameraNormalsTexture] 2D SetTexture 2 [_LightTextureB0] 2D SetTexture 3 [_LightTexture0] 2D }
        SubProgram "gles " { Keywords { "SPOT" } "!!GLES" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_CameraNormalsTexture] 2D SetTexture 2 [_LightTextureB0] 2D SetTexture 3 [_LightTexture0] 2D }
        SubProgram "gles3 " { Keywords { "SPOT" } "!!GLES3" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_CameraNormalsTexture] 2D SetTexture 2 [_LightTextureB0] 2D SetTexture 3 [_LightTexture0] 2D }
        SubProgram "gles " { Keywords { "DIRECTIONAL" } "!!GLES" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_CameraNormalsTexture] 2D SetTexture 2 [_LightTextureB0] 2D SetTexture 3 [_LightTexture0] 2D }
        SubProgram "gles3 " { Keywords { "DIRECTIONAL" } "!!GLES3" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_CameraNormalsTexture] 2D SetTexture 2 [_LightTextureB0] 2D SetTexture 3 [_LightTexture0] 2D }
        SubProgram "gles " { Keywords { "POINT_COOKIE" } "!!GLES" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_CameraNormalsTexture] 2D SetTexture 2 [_LightTextureB0] 2D SetTexture 3 [_LightTexture0] 2D }
        SubProgram "gles3 " { Keywords { "POINT_COOKIE" } "!!GLES3" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_CameraNormalsTexture] 2D SetTexture 2 [_LightTextureB0] 2D SetTexture 3 [_LightTexture0] 2D }
        SubProgram "gles " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLES" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_CameraNormalsTexture] 2D SetTexture 2 [_LightTextureB0] 2D SetTexture 3 [_LightTexture0] 2D }
        SubProgram "gles3 " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLES3" SetTexture 0 [_CameraDepthTexture] 2D SetTexture 1 [_CameraNormalsTexture] 2D SetTexture 2 [_LightTextureB0] 2D SetTexture 3 [_LightTexture0] 2D }
      }
    }
  }
  Fallback Off
}
