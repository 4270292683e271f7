varying lowp vec4 _velmo_FogColorPreMul;
varying lowp vec4 _velmo_FogVar;
varying lowp vec4 xlv_COLOR;
void main() {
lowp vec4 _patchFragColor;

  // not gl_FragColor
  _patchFragColor = xlv_COLOR;
  _patchFragColor.a = 1.0;
  gl_FragData[0] = _patchFragColor * _velmo_FogVar + _velmo_FogColorPreMul;

}
