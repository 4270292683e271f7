#version 300 es
in lowp vec4 _velmo_FogColorPreMul;
in lowp vec4 _velmo_FogVar;
precision mediump float;
in lowp vec4 xlv_COLOR;
out lowp vec4 _glesFragColor;
void main() {
lowp vec4 _patchFragColor;

  _patchFragColor = xlv_COLOR;
  _glesFragColor = _patchFragColor * _velmo_FogVar + _velmo_FogColorPreMul;

}
