varying lowp vec4 _velmo_FogColorPreMul;
varying lowp vec4 _velmo_FogVar;
varying lowp vec4 xlv_COLOR;
void main(){
lowp vec4 _patchFragColor;
_patchFragColor=xlv_COLOR;
  gl_FragColor = _patchFragColor * _velmo_FogVar + _velmo_FogColorPreMul;
}