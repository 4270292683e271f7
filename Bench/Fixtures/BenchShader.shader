// The shader the shader benchmark parses and builds, about 8 KB of text over 200 lines: properties
// of every kind, a GLSL subshader (both GLES levels, two keyword variants each, the fragment stage
// in the vertex text) and a fixed-function subshader with combiners, blending and bound state.
Shader "Bench/Mixed Lit Transparent" {
  Properties {
    _Color ("Main Color (RGB) and transparency (A)", Color) = (1, 1, 1, 1)
    _SpecColor ("Specular Color (RGB), gloss strength (A)", Color) = (0.5, 0.5, 0.5, 1)
    _Emission ("Emissive Color, added after the lighting", Color) = (0, 0, 0, 0)
    _Shininess ("Shininess (specular exponent / 128)", Range (0.01, 1)) = 0.7
    _Cutoff ("Alpha cutoff of the alpha test", Range (0, 1)) = 0.5
    _MainTex ("Base (RGB) Transparency (A)", 2D) = "white" {}
    _DetailTex ("Detail (RGB), doubled over the base", 2D) = "gray" {}
    _BumpMap ("Normal map (tangent space)", 2D) = "bump" {}
    _Cube ("Reflection Cubemap (sky by default)", Cube) = "_Skybox" { TexGen CubeReflect }
    _SrcBlend ("Source blend factor (5: source alpha)", Float) = 5
    _DstBlend ("Destination blend factor (10: one minus source alpha)", Float) = 10
    _Offset ("Depth offset (units in y)", Vector) = (0, -1, 0, 0)
  }
  SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
    LOD 300 // the GLSL version: per-pixel diffuse and specular of the main light
    Pass {
      Name "FORWARD" Tags { "LightMode" = "ForwardBase" } // the main directional or point light
      ZWrite Off Cull Back // transparent: no depth writes, back faces culled
      Blend [_SrcBlend] [_DstBlend] // the material picks the factors (alpha blending by default)
      ColorMask RGB Fog { Mode Off } // alpha of the target kept; the programs do no fog
      Program "vp" {
        SubProgram "gles " {
          Keywords { "DIRECTIONAL" }
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _ObjectToWorld;
uniform highp vec4 _ObjectScale;
uniform highp vec4 _MainTex_ST;
varying highp vec2 vary_MainTexCoord;
varying lowp vec3 vary_WorldNormal;
void main() {
  vary_MainTexCoord = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  vary_WorldNormal = normalize((_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz * _ObjectScale.w);
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp vec4 _SpecColor;
uniform mediump float _Shininess;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
varying highp vec2 vary_MainTexCoord;
varying lowp vec3 vary_WorldNormal;
void main() {
  lowp vec4 c = texture2D(_MainTex, vary_MainTexCoord) * _Color;
  mediump float ndl = max(0.0, dot(normalize(vary_WorldNormal), normalize(_WorldSpaceLightPos0.xyz)));
  mediump vec3 specular = _SpecColor.rgb * pow(ndl, _Shininess * 128.0) * _SpecColor.a;
  gl_FragColor = vec4(c.rgb * _LightColor0.rgb * ndl + specular, c.a);
}
#endif
"
        }
        SubProgram "gles " {
          Keywords { "POINT" }
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec2 vary_MainTexCoord;
void main() {
  vary_MainTexCoord = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
varying highp vec2 vary_MainTexCoord;
uniform lowp vec4 _LightColor0;
void main() { gl_FragColor = texture2D(_MainTex, vary_MainTexCoord) * _Color * _LightColor0; }
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "DIRECTIONAL" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _ObjectToWorld;
uniform highp vec4 _ObjectScale;
uniform highp vec4 _MainTex_ST;
out highp vec2 vary_MainTexCoord;
out lowp vec3 vary_WorldNormal;
void main() {
  vary_MainTexCoord = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  vary_WorldNormal = normalize((_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz * _ObjectScale.w);
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
in highp vec2 vary_MainTexCoord;
in lowp vec3 vary_WorldNormal;
uniform highp vec4 _WorldSpaceLightPos0;
out lowp vec4 _glesFragColor;
void main() {
  lowp vec4 c = texture(_MainTex, vary_MainTexCoord) * _Color;
  _glesFragColor = vec4(c.rgb * max(0.0, dot(normalize(vary_WorldNormal), normalize(_WorldSpaceLightPos0.xyz))), c.a);
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "POINT" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform lowp vec4 _LightColor0;
out lowp vec4 _glesFragColor;
void main() { _glesFragColor = vec4(_Color.rgb * _LightColor0.rgb, _Color.a); }
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { Keywords { "DIRECTIONAL" } "!!GLES" }
        SubProgram "gles " { Keywords { "POINT" } "!!GLES" }
        SubProgram "gles3 " { Keywords { "DIRECTIONAL" } "!!GLES3" }
        SubProgram "gles3 " { Keywords { "POINT" } "!!GLES3" }
      }
    }
  }
  SubShader {
    Tags { "Queue" = "Transparent" "RenderType" = "Transparent" }
    LOD 100 // the fixed-function version: vertex lighting, detail and reflection stages
    Pass {
      Name "BASE" Tags { "LightMode" = "Vertex" } // up to eight vertex lights with the ambient
      Material {
        Diffuse [_Color] Ambient [_Color] // the main colour lights both terms
        Specular [_SpecColor]
        Emission [_Emission]
        Shininess [_Shininess]
      }
      Lighting On SeparateSpecular On // vertex lighting with the specular added after the textures
      ZWrite Off ZTest LEqual Cull Off // both faces, depth tested but not written
      Offset [_Offset.y], -1 // the factor from the material, a fixed unit bias
      AlphaTest Greater [_Cutoff] // cut-out below the material's threshold
      Blend [_SrcBlend] [_DstBlend]
      BindChannels {
        Bind "Vertex", vertex // the mesh's channels, named as the device knows them
        Bind "Normal", normal
        Bind "TexCoord", texcoord
        Bind "Color", color
      }
      SetTexture [_MainTex] {
        constantColor [_Color]
        Combine texture * primary Double, texture * constant // lit base, the colour's alpha
      }
      SetTexture [_DetailTex] {
        Matrix [_DetailMatrix] // the detail texture's own transform, a global matrix
        Combine previous * texture Double, previous // the detail brightens or darkens the base
      }
      SetTexture [_Cube] {
        Combine texture * previous alpha + previous, previous // reflection scaled by the gloss in alpha
      }
    }
    Pass {
      Name "ADD" Tags { "LightMode" = "Pixel" } // each further light, added
      Fog { Color (0, 0, 0, 0) }
      ZWrite Off
      Blend One One ColorMask RGB // additive over the base pass, alpha kept
      Color [_Color] // unlit: the main colour is the primary colour
      SetTexture [_MainTex] { Combine texture * primary, texture }
    }
    Pass {
      Name "SHADOW" Tags { "LightMode" = "ShadowCaster" } // depth only, cut out by the texture's alpha
      Fog { Mode Off }
      ZWrite On ZTest LEqual Cull Off
      Offset 1, 1 // pushed back a little against shadow acne
      Color (1, 1, 1, 1)
      SetTexture [_MainTex] { Combine texture alpha * primary }
    }
  }
  Fallback Off // nothing else to try: an unsupported device draws the error shader
}
