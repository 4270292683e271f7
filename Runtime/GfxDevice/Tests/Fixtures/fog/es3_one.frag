#version 300 es
uniform lowp vec4 _velmo_FogColor;
in lowp float _velmo_FogVar;
precision mediump float;
in lowp vec4 xlv_COLOR;
out lowp vec4 _glesFragColor;
void main() {
lowp vec4 _patchFragColor;

  _patchFragColor = xlv_COLOR;
  _patchFragColor.rgb = mix (_velmo_FogColor.rgb, _patchFragColor.rgb, _velmo_FogVar); _glesFragColor = _patchFragColor;

}
