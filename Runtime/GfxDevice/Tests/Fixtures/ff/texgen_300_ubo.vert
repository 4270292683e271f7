#version 300 es
uniform _ffTransform {
     highp mat4 glstate_matrix_mvp;
     highp mat4 glstate_matrix_modelview0;
};
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
uniform lowp vec4 _glesFFColor;
out lowp vec4 v_color;
in highp vec4 _glesMultiTexCoord0;
out highp vec3 v_texCoord0;
in highp vec4 _glesMultiTexCoord1;
out highp vec4 v_texGenObjCoord1;
in highp vec4 _glesMultiTexCoord2;
out mediump vec2 v_texCoord2;
in mediump vec4 _glesMultiTexCoord3;
out highp vec3 v_texCoord3;
uniform _ffUVTransform {
 highp mat4 glstate_matrix_texture0;
 highp mat4 glstate_matrix_texture1;
 highp mat4 glstate_matrix_texture2;
 highp mat4 glstate_matrix_texture3;
};

void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    gl_PointSize = 1.0;
    vec4 vertexColor = _glesFFColor;
    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;
    v_texCoord0 = vec3(glstate_matrix_texture0 * _glesMultiTexCoord0);
{
    vec3 n = v_texCoord0.xyz;
    v_texCoord0 = reflect(eyePosition.xyz * eyePosition.w, n);
}
    v_texGenObjCoord1 = (glstate_matrix_texture1 * _glesMultiTexCoord1).xyzw;
    vec4 tmpTexCoord2 = (glstate_matrix_texture2 * _glesMultiTexCoord2).xyzw;
    v_texCoord2 = tmpTexCoord2.xy;
    v_texCoord3 = vec3(glstate_matrix_texture3 * _glesMultiTexCoord3);
    v_color = vertexColor;
}
