uniform highp vec4 _velmo_FogParams;
uniform lowp vec4 _velmo_FogColor;
varying lowp vec4 _velmo_FogColorPreMul;
varying lowp vec4 _velmo_FogVar;
attribute vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
void main(){gl_Position=glstate_matrix_mvp*_glesVertex;  float _patchFog = _velmo_FogParams.y * gl_Position.z;
  _velmo_FogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _velmo_FogVar.a = 1.0;
  _velmo_FogColorPreMul = _velmo_FogColor * (vec4(1.0)-_velmo_FogVar);
xlv_COLOR=vec4(1.0);}