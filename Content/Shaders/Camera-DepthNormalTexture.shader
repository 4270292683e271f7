// The camera depth-normals texture's replacement shader: opaque objects write
// their view-space normal (stereographic xy) and linear depth (two 8-bit
// halves).
Shader "Hidden/Camera-DepthNormalTexture" {
  SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
      Fog { Mode Off }
      Program "vp" {
        SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 glstate_matrix_invtrans_modelview0;
uniform highp vec4 _ProjectionParams;
varying highp vec4 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 n = normalize((glstate_matrix_invtrans_modelview0 * vec4(_glesNormal, 0.0)).xyz);
    xlv_TEXCOORD0 = vec4(n, -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w);
}
#endif
#ifdef FRAGMENT
precision highp float;
varying highp vec4 xlv_TEXCOORD0;
void main()
{
    highp vec3 n = normalize(xlv_TEXCOORD0.xyz) * vec3(1.0, 1.0, -1.0);
    highp vec2 enc = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    highp vec2 depth = fract(vec2(1.0, 255.0) * min(xlv_TEXCOORD0.w, 0.99999));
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
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 glstate_matrix_invtrans_modelview0;
uniform highp vec4 _ProjectionParams;
out highp vec4 xlv_TEXCOORD0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 n = normalize((glstate_matrix_invtrans_modelview0 * vec4(_glesNormal, 0.0)).xyz);
    xlv_TEXCOORD0 = vec4(n, -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w);
}
#endif
#ifdef FRAGMENT
precision highp float;
out lowp vec4 _glesFragColor;
in highp vec4 xlv_TEXCOORD0;
void main()
{
    highp vec3 n = normalize(xlv_TEXCOORD0.xyz) * vec3(1.0, 1.0, -1.0);
    highp vec2 enc = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    highp vec2 depth = fract(vec2(1.0, 255.0) * min(xlv_TEXCOORD0.w, 0.99999));
    depth.x -= depth.y / 255.0;
    _glesFragColor = vec4(enc, depth);
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "!!GLES"  }
        SubProgram "gles3 " { "!!GLES3"  }
      }
    }
  }
  Fallback Off
}
