#version 300 es
#define SHADOWS 0
uniform highp vec4 _velmo_FogParams;
uniform lowp vec4 _velmo_FogColor;
out lowp vec4 _velmo_FogColorPreMul;
out lowp vec4 _velmo_FogVar;
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  _velmo_FogVar = vec4(clamp (_velmo_FogParams.z * gl_Position.z + _velmo_FogParams.w, 0.0, 1.0)); _velmo_FogVar.a = 1.0;
  _velmo_FogColorPreMul = _velmo_FogColor * (vec4(1.0)-_velmo_FogVar);
  xlv_COLOR = vec4(1.0);
}
