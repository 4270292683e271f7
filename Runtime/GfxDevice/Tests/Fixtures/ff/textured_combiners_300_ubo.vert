#version 300 es
uniform _ffTransform {
     highp mat4 glstate_matrix_mvp;
};
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in lowp vec4 _glesColor;
out lowp vec4 v_color;
in mediump vec4 _glesMultiTexCoord0;
out mediump vec2 v_texCoord0;
in highp vec4 _glesMultiTexCoord1;
out mediump vec2 v_texCoord1;
uniform _ffUVTransform {
 highp mat4 glstate_matrix_texture1;
};

void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    vec4 vertexColor = _glesColor;
    v_texCoord0 = _glesMultiTexCoord0.xy;
    vec4 tmpTexCoord1 = (glstate_matrix_texture1 * _glesMultiTexCoord1).xyzw;
    v_texCoord1 = tmpTexCoord1.xy / tmpTexCoord1.w;
    v_color = vertexColor;
}
