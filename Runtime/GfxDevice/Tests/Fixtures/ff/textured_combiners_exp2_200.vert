    uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute lowp vec4 _glesColor;
varying lowp vec4 v_color;
uniform highp vec4 _glesFogParams;
uniform lowp vec4 _glesFogColor;
varying lowp vec4 _glesFogColorPreMul;
varying lowp vec4 _glesFogVar;
attribute mediump vec4 _glesMultiTexCoord0;
varying mediump vec2 v_texCoord0;
attribute highp vec4 _glesMultiTexCoord1;
varying mediump vec2 v_texCoord1;
uniform highp mat4 glstate_matrix_texture1;

void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    vec4 vertexColor = _glesColor;
    v_texCoord0 = _glesMultiTexCoord0.xy;
    vec4 tmpTexCoord1 = (glstate_matrix_texture1 * _glesMultiTexCoord1).xyzw;
    v_texCoord1 = tmpTexCoord1.xy / tmpTexCoord1.w;
    float _patchFog = _glesFogParams.x * gl_Position.z;
    _patchFog = _patchFog * _patchFog;
    _glesFogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _glesFogVar.a = 1.0;
    _glesFogColorPreMul = _glesFogColor * (vec4(1.0)-_glesFogVar);
    v_color = vertexColor;
}
