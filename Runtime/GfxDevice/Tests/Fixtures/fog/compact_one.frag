uniform lowp vec4 _velmo_FogColor;
varying lowp float _velmo_FogVar;
varying lowp vec4 xlv_COLOR;
void main(){
lowp vec4 _patchFragColor;
_patchFragColor=xlv_COLOR;
  _patchFragColor.rgb = mix (_velmo_FogColor.rgb, _patchFragColor.rgb, _velmo_FogVar); gl_FragColor = _patchFragColor;
}