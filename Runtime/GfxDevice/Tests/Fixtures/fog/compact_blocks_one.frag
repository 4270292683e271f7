uniform lowp vec4 _velmo_FogColor;
varying lowp float _velmo_FogVar;
varying lowp vec4 xlv_COLOR;
void main(){
lowp vec4 _patchFragColor;
if(xlv_COLOR.a>0.5){_patchFragColor=xlv_COLOR;}else{_patchFragColor=vec4(0.0);}
  _patchFragColor.rgb = mix (_velmo_FogColor.rgb, _patchFragColor.rgb, _velmo_FogVar); gl_FragColor = _patchFragColor;
 }
