// Inherited render state: category, subshader, pass; the material, fog
// and stencil blocks; bindings, tags, names and LOD.
Shader "Tests/States" {
Category {
    ZWrite Off
    Tags { "Queue"="Transparent" RenderType=Opaque }
    SubShader {
        LOD 200
        Tags { "Queue"="Geometry" "IgnoreProjector"="True" }
        Name "outer"
        Pass {
            Name "Base"
            Tags { "LightMode"="Vertex" "LightMode"="Always" }
            ZTest Greater
            AlphaTest Greater [_Cutoff]
            Cull Front
            Blend SrcAlpha OneMinusSrcAlpha
            BlendOp RevSub, Max
            ColorMask RGB
            Offset -1, [_OffsetUnits]
            Lighting On
            SeparateSpecular On
            AlphaToMask [_A2M]
            Color (1, 0.5, [_Green])
            ColorMaterial AmbientAndDiffuse
            GpuProgramID 7
            Material {
                Diffuse [_Color]
                Ambient (0.25, 0.25, 0.25, 1)
                Shininess [_Shininess]
            }
            Fog { Mode Linear Color (1, 1, 1, 1) Range 10, 20 }
            Stencil {
                Ref [_Ref] ReadMask 7 WriteMask 3
                Comp Equal Pass Replace Fail IncrSat ZFail Zero
                CompFront Less PassFront Invert
                CompBack Never ZFailBack [_BackOp]
            }
            BindChannels {
                Bind "vertex", vertex
                Bind "normal", normal
                Bind "texcoord", texcoord0
                Bind "Color", attr3
            }
        }
        Cull Off
        Blend One One, Zero SrcColor
        Pass {
            ZTest [_ZTest]
            AlphaTest Off
            ColorMask A
            Fog { Mode Off }
        }
    }
    SubShader {
        Pass { ZWrite On Blend Off ColorMask Off Cull [_Cull] ZTest Off }
    }
}
SubShader { Pass { } }
}
