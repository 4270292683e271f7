#version 300 es
in lowp vec4 v_color;
uniform lowp float _glesAlphaTestReference;
in highp vec3 v_texCoord0;
uniform samplerCube u_sampler0;
uniform lowp vec4 _glesTextureEnvColor0;
in highp vec4 v_texGenObjCoord1;
uniform sampler2D u_sampler1;
uniform lowp vec4 _glesTextureEnvColor1;
in mediump vec2 v_texCoord2;
uniform sampler2D u_sampler2;
uniform lowp vec4 _glesTextureEnvColor2;
in highp vec3 v_texCoord3;
uniform samplerCube u_sampler3;
uniform lowp vec4 _glesTextureEnvColor3;
out lowp vec4 _glesFragColor;

void main()
{
    lowp vec4 color = v_color;
	highp vec2 v_texCoord1 = v_texGenObjCoord1.xy / v_texGenObjCoord1.w;
    {
        /* Combiner 0 */
        lowp vec4 texture = texture(u_sampler0, v_texCoord0);
        lowp vec4 prev = v_color;
        color = mix((prev).rgba, (texture).rgba, (vec4(1.0) - _glesTextureEnvColor0).a);
    }
    {
        /* Combiner 1 */
        lowp vec4 texture = texture(u_sampler1, v_texCoord1);
        lowp vec4 prev = color;
        color = vec4(vec3(4.0 * dot((texture).rgb - vec3(0.5), (prev).rgb - vec3(0.5))), (texture).a);
        color.a = (prev).a;
    }
    {
        /* Combiner 2 */
        lowp vec4 texture = texture(u_sampler2, v_texCoord2);
        lowp vec4 prev = color;
        color.rgb = ((texture).rgb * (v_color).aaa + (prev).rgb);
        color.a = ((vec4(1.0) - texture).a - (vec4(1.0) - prev).a);
    }
    {
        /* Combiner 3 */
        lowp vec4 texture = texture(u_sampler3, v_texCoord3);
        lowp vec4 prev = color;
        color = (texture).rgba * (prev).rgba;
    }
    _glesFragColor = color;
        discard;
}
