Shader "Tests/Stages" {
SubShader {
    Pass {
        SetTexture [_MainTex] { combine texture * primary double }
        SetTexture [_Detail] {
            ConstantColor [_Tint]
            Matrix [_DetailMatrix]
            combine previous lerp(texture) constant, texture alpha + - previous quad
        }
        SetTexture [_A] { combine one - texture + previous }
        SetTexture [_B] { combine texture - previous double }
        SetTexture [_C] { combine texture dot3 primary }
        SetTexture [_D] { combine texture dot3rgba one - primary alpha }
        SetTexture [_E] { combine texture * primary + previous, previous * constant - texture }
        SetTexture [_F] { combine texture * primary + - constant ConstantColor (1, 0, [_Blue], 0.5) }
        SetTexture [_G]
    }
}
}
