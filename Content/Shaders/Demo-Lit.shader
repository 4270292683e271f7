// The demo's lit shader: a diffuse colour lit per pixel in the forward path
// (base pass with the main light and the ambient, the main directional light
// shadowed on GLES 3, additive passes for further lights), cast into shadow maps, and drawn by the deferred path (world normals
// in the base pass; the light buffer times the colour in the final pass).
// The caster pass pushes its depth back by the light's bias (velmo_LightShadowBias)
// and by twice its slope: GLES 3 filters the native map over 2 x 2 texels.
Shader "Demo/Lit" {
  Properties {
    _Color ("Main Color", Color) = (1, 1, 1, 1)
  }
  SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
      Tags { "LightMode" = "ForwardBase" }
      Program "vp" {
        SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
varying highp vec3 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
varying highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    xlv_TEXCOORD1 = (_Object2World * _glesVertex).xyz;
    xlv_TEXCOORD2 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
varying highp vec3 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
varying highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec3 n = normalize(xlv_TEXCOORD0);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - xlv_TEXCOORD1 * _WorldSpaceLightPos0.w);
    highp vec3 light = _LightColor0.rgb * max(0.0, dot(n, l)) * 2.0 + glstate_lightmodel_ambient.rgb * 2.0;
    gl_FragColor = vec4(_Color.rgb * light, _Color.a);
}
#endif
"
        }
        SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
out highp vec3 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
out highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    xlv_TEXCOORD1 = (_Object2World * _glesVertex).xyz;
    xlv_TEXCOORD2 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragColor;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
in highp vec3 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
in highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec3 n = normalize(xlv_TEXCOORD0);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - xlv_TEXCOORD1 * _WorldSpaceLightPos0.w);
    highp vec3 light = _LightColor0.rgb * max(0.0, dot(n, l)) * 2.0 + glstate_lightmodel_ambient.rgb * 2.0;
    _glesFragColor = vec4(_Color.rgb * light, _Color.a);
}
#endif
"
        }
        SubProgram "gles3 " { Keywords { "SHADOWS_SCREEN" }
"!!GLES3#version 300 es
#define SHADOWS_SCREEN 1
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
out highp vec3 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
out highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    xlv_TEXCOORD1 = (_Object2World * _glesVertex).xyz;
    xlv_TEXCOORD2 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragColor;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
uniform highp sampler2DShadow _ShadowMapTexture;
in highp vec3 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
in highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec3 n = normalize(xlv_TEXCOORD0);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - xlv_TEXCOORD1 * _WorldSpaceLightPos0.w);
    highp vec4 coord = _World2Shadow * vec4(xlv_TEXCOORD1, 1.0);
    highp float lit = texture(_ShadowMapTexture, coord.xyz / coord.w);
    highp float shadow = mix(_LightShadowData.x, 1.0, lit);
    highp vec3 light = _LightColor0.rgb * max(0.0, dot(n, l)) * shadow * 2.0 + glstate_lightmodel_ambient.rgb * 2.0;
    _glesFragColor = vec4(_Color.rgb * light, _Color.a);
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "!!GLES"  }
        SubProgram "gles3 " { "!!GLES3"  }
        SubProgram "gles3 " { Keywords { "SHADOWS_SCREEN" } "!!GLES3" SetTexture 0 [_ShadowMapTexture] 2D }
      }
    }
    Pass {
      Tags { "LightMode" = "ForwardAdd" }
      ZWrite Off
      Blend One One
      Fog { Color (0,0,0,0) }
      Program "vp" {
        SubProgram "gles " { Keywords { "POINT" }
"!!GLES
#define POINT 1
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
varying highp vec3 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
varying highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    xlv_TEXCOORD1 = (_Object2World * _glesVertex).xyz;
    xlv_TEXCOORD2 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
varying highp vec3 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
varying highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec3 n = normalize(xlv_TEXCOORD0);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - xlv_TEXCOORD1 * _WorldSpaceLightPos0.w);
    highp float atten = 1.0;
#if defined(POINT)
    highp vec3 lp = (_LightMatrix0 * vec4(xlv_TEXCOORD1, 1.0)).xyz;
    atten = texture2D(_LightTexture0, vec2(dot(lp, lp))).r;
#endif
    gl_FragColor = vec4(_Color.rgb * _LightColor0.rgb * max(0.0, dot(n, l)) * atten * 2.0, 0.0);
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
uniform highp mat4 _Object2World;
out highp vec3 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
out highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    xlv_TEXCOORD1 = (_Object2World * _glesVertex).xyz;
    xlv_TEXCOORD2 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragColor;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
in highp vec3 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
in highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec3 n = normalize(xlv_TEXCOORD0);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - xlv_TEXCOORD1 * _WorldSpaceLightPos0.w);
    highp float atten = 1.0;
#if defined(POINT)
    highp vec3 lp = (_LightMatrix0 * vec4(xlv_TEXCOORD1, 1.0)).xyz;
    atten = texture(_LightTexture0, vec2(dot(lp, lp))).r;
#endif
    _glesFragColor = vec4(_Color.rgb * _LightColor0.rgb * max(0.0, dot(n, l)) * atten * 2.0, 0.0);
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
uniform highp mat4 _Object2World;
varying highp vec3 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
varying highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    xlv_TEXCOORD1 = (_Object2World * _glesVertex).xyz;
    xlv_TEXCOORD2 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
varying highp vec3 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
varying highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec3 n = normalize(xlv_TEXCOORD0);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - xlv_TEXCOORD1 * _WorldSpaceLightPos0.w);
    highp float atten = 1.0;
#if defined(POINT)
    highp vec3 lp = (_LightMatrix0 * vec4(xlv_TEXCOORD1, 1.0)).xyz;
    atten = texture2D(_LightTexture0, vec2(dot(lp, lp))).r;
#endif
    gl_FragColor = vec4(_Color.rgb * _LightColor0.rgb * max(0.0, dot(n, l)) * atten * 2.0, 0.0);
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
uniform highp mat4 _Object2World;
out highp vec3 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
out highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    xlv_TEXCOORD1 = (_Object2World * _glesVertex).xyz;
    xlv_TEXCOORD2 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragColor;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
in highp vec3 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
in highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec3 n = normalize(xlv_TEXCOORD0);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - xlv_TEXCOORD1 * _WorldSpaceLightPos0.w);
    highp float atten = 1.0;
#if defined(POINT)
    highp vec3 lp = (_LightMatrix0 * vec4(xlv_TEXCOORD1, 1.0)).xyz;
    atten = texture(_LightTexture0, vec2(dot(lp, lp))).r;
#endif
    _glesFragColor = vec4(_Color.rgb * _LightColor0.rgb * max(0.0, dot(n, l)) * atten * 2.0, 0.0);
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
uniform highp mat4 _Object2World;
varying highp vec3 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
varying highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    xlv_TEXCOORD1 = (_Object2World * _glesVertex).xyz;
    xlv_TEXCOORD2 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
varying highp vec3 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
varying highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec3 n = normalize(xlv_TEXCOORD0);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - xlv_TEXCOORD1 * _WorldSpaceLightPos0.w);
    highp float atten = 1.0;
#if defined(POINT)
    highp vec3 lp = (_LightMatrix0 * vec4(xlv_TEXCOORD1, 1.0)).xyz;
    atten = texture2D(_LightTexture0, vec2(dot(lp, lp))).r;
#endif
    gl_FragColor = vec4(_Color.rgb * _LightColor0.rgb * max(0.0, dot(n, l)) * atten * 2.0, 0.0);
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
uniform highp mat4 _Object2World;
out highp vec3 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
out highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    xlv_TEXCOORD1 = (_Object2World * _glesVertex).xyz;
    xlv_TEXCOORD2 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragColor;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
in highp vec3 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
in highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec3 n = normalize(xlv_TEXCOORD0);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - xlv_TEXCOORD1 * _WorldSpaceLightPos0.w);
    highp float atten = 1.0;
#if defined(POINT)
    highp vec3 lp = (_LightMatrix0 * vec4(xlv_TEXCOORD1, 1.0)).xyz;
    atten = texture(_LightTexture0, vec2(dot(lp, lp))).r;
#endif
    _glesFragColor = vec4(_Color.rgb * _LightColor0.rgb * max(0.0, dot(n, l)) * atten * 2.0, 0.0);
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { Keywords { "POINT" } "!!GLES" SetTexture 0 [_LightTexture0] 2D }
        SubProgram "gles3 " { Keywords { "POINT" } "!!GLES3" SetTexture 0 [_LightTexture0] 2D }
        SubProgram "gles " { Keywords { "DIRECTIONAL" } "!!GLES" SetTexture 0 [_LightTexture0] 2D }
        SubProgram "gles3 " { Keywords { "DIRECTIONAL" } "!!GLES3" SetTexture 0 [_LightTexture0] 2D }
        SubProgram "gles " { Keywords { "SPOT" } "!!GLES" SetTexture 0 [_LightTexture0] 2D }
        SubProgram "gles3 " { Keywords { "SPOT" } "!!GLES3" SetTexture 0 [_LightTexture0] 2D }
      }
    }
    Pass {
      Tags { "LightMode" = "ShadowCaster" }
      Fog { Mode Off }
      Offset 2, 1
      Program "vp" {
        SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 velmo_LightShadowBias;
void main()
{
    // The light's depth bias (x), and for directional maps (y = 1) casters
    // in front of the near plane flattened onto it.
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    pos.z += velmo_LightShadowBias.x;
    pos.z = mix(pos.z, max(pos.z, -pos.w), velmo_LightShadowBias.y);
    gl_Position = pos;
}
#endif
#ifdef FRAGMENT
precision highp float;
void main() { gl_FragColor = vec4(0.0); }
#endif
"
        }
        SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 velmo_LightShadowBias;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    pos.z += velmo_LightShadowBias.x;
    pos.z = mix(pos.z, max(pos.z, -pos.w), velmo_LightShadowBias.y);
    gl_Position = pos;
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragColor;
void main() { _glesFragColor = vec4(0.0); }
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "!!GLES"  }
        SubProgram "gles3 " { "!!GLES3"  }
      }
    }
    Pass {
      Tags { "LightMode" = "PrePassBase" }
      Fog { Mode Off }
      Program "vp" {
        SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
varying highp vec3 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
varying highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    xlv_TEXCOORD1 = (_Object2World * _glesVertex).xyz;
    xlv_TEXCOORD2 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
varying highp vec3 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
varying highp vec4 xlv_TEXCOORD2;
void main() { gl_FragColor = vec4(normalize(xlv_TEXCOORD0) * 0.5 + 0.5, 0.0); }
#endif
"
        }
        SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
out highp vec3 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
out highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    xlv_TEXCOORD1 = (_Object2World * _glesVertex).xyz;
    xlv_TEXCOORD2 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragColor;
in highp vec3 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
in highp vec4 xlv_TEXCOORD2;
void main() { _glesFragColor = vec4(normalize(xlv_TEXCOORD0) * 0.5 + 0.5, 0.0); }
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "!!GLES"  }
        SubProgram "gles3 " { "!!GLES3"  }
      }
    }
    Pass {
      Tags { "LightMode" = "PrePassFinal" }
      ZWrite Off
      ZTest LEqual
      Program "vp" {
        SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
varying highp vec3 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
varying highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    xlv_TEXCOORD1 = (_Object2World * _glesVertex).xyz;
    xlv_TEXCOORD2 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 velmo_Ambient;
uniform sampler2D _LightBuffer;
varying highp vec3 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
varying highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec3 light = texture2D(_LightBuffer, xlv_TEXCOORD2.xy / xlv_TEXCOORD2.w).rgb;
#ifndef HDR_LIGHT_PREPASS_ON
    light = -log2(max(light, vec3(1.0 / 1024.0)));
#endif
    gl_FragColor = vec4(_Color.rgb * (light + velmo_Ambient.rgb), _Color.a);
}
#endif
"
        }
        SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
out highp vec3 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
out highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    xlv_TEXCOORD1 = (_Object2World * _glesVertex).xyz;
    xlv_TEXCOORD2 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragColor;
uniform lowp vec4 _Color;
uniform highp vec4 velmo_Ambient;
uniform sampler2D _LightBuffer;
in highp vec3 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
in highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec3 light = texture(_LightBuffer, xlv_TEXCOORD2.xy / xlv_TEXCOORD2.w).rgb;
#ifndef HDR_LIGHT_PREPASS_ON
    light = -log2(max(light, vec3(1.0 / 1024.0)));
#endif
    _glesFragColor = vec4(_Color.rgb * (light + velmo_Ambient.rgb), _Color.a);
}
#endif
"
        }
        SubProgram "gles " { Keywords { "HDR_LIGHT_PREPASS_ON" }
"!!GLES
#define HDR_LIGHT_PREPASS_ON 1
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
varying highp vec3 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
varying highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    xlv_TEXCOORD1 = (_Object2World * _glesVertex).xyz;
    xlv_TEXCOORD2 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform highp vec4 velmo_Ambient;
uniform sampler2D _LightBuffer;
varying highp vec3 xlv_TEXCOORD0;
varying highp vec3 xlv_TEXCOORD1;
varying highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec3 light = texture2D(_LightBuffer, xlv_TEXCOORD2.xy / xlv_TEXCOORD2.w).rgb;
#ifndef HDR_LIGHT_PREPASS_ON
    light = -log2(max(light, vec3(1.0 / 1024.0)));
#endif
    gl_FragColor = vec4(_Color.rgb * (light + velmo_Ambient.rgb), _Color.a);
}
#endif
"
        }
        SubProgram "gles3 " { Keywords { "HDR_LIGHT_PREPASS_ON" }
"!!GLES3#version 300 es
#define HDR_LIGHT_PREPASS_ON 1
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
out highp vec3 xlv_TEXCOORD0;
out highp vec3 xlv_TEXCOORD1;
out highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec4 pos = glstate_matrix_mvp * _glesVertex;
    gl_Position = pos;
    xlv_TEXCOORD0 = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    xlv_TEXCOORD1 = (_Object2World * _glesVertex).xyz;
    xlv_TEXCOORD2 = vec4((pos.xy + pos.w) * 0.5, pos.zw);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragColor;
uniform lowp vec4 _Color;
uniform highp vec4 velmo_Ambient;
uniform sampler2D _LightBuffer;
in highp vec3 xlv_TEXCOORD0;
in highp vec3 xlv_TEXCOORD1;
in highp vec4 xlv_TEXCOORD2;
void main()
{
    highp vec3 light = texture(_LightBuffer, xlv_TEXCOORD2.xy / xlv_TEXCOORD2.w).rgb;
#ifndef HDR_LIGHT_PREPASS_ON
    light = -log2(max(light, vec3(1.0 / 1024.0)));
#endif
    _glesFragColor = vec4(_Color.rgb * (light + velmo_Ambient.rgb), _Color.a);
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "!!GLES" SetTexture 0 [_LightBuffer] 2D }
        SubProgram "gles3 " { "!!GLES3" SetTexture 0 [_LightBuffer] 2D }
        SubProgram "gles " { Keywords { "HDR_LIGHT_PREPASS_ON" } "!!GLES" SetTexture 0 [_LightBuffer] 2D }
        SubProgram "gles3 " { Keywords { "HDR_LIGHT_PREPASS_ON" } "!!GLES3" SetTexture 0 [_LightBuffer] 2D }
      }
    }
  }
  Fallback Off
}
