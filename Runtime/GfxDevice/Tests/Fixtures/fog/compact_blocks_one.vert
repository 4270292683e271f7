uniform highp vec4 _velmo_FogParams;
varying lowp float _velmo_FogVar;
attribute vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
void main(){gl_Position=glstate_matrix_mvp*_glesVertex;  float _patchFog = _velmo_FogParams.x * gl_Position.z;
  _patchFog = _patchFog * _patchFog;
  _velmo_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);
xlv_COLOR=vec4(1.0);}