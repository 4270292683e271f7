// A fixed-function pass: the main texture times the primary colour (the
// property colour, unlit), blended with factors the material chooses (the
// shader tool's second pixel check).
Shader "Demo/TextureBlend" {
  Properties {
    _Color ("Tint", Color) = (1, 1, 1, 1)
    _MainTex ("Base", 2D) = "white" {}
    _SrcBlend ("Source factor", Float) = 1
    _DstBlend ("Destination factor", Float) = 0
  }
  SubShader {
    Pass {
      Color [_Color]
      Blend [_SrcBlend] [_DstBlend]
      ZWrite Off
      SetTexture [_MainTex] { Combine texture * primary }
    }
  }
  Fallback Off
}
