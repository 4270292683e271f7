Shader "Tests/Properties" {
Properties {
    _Color ("Main Color", Color) = (1, 0.5, 0.25, 1)
    [HideInInspector] [Header(Extra)] [perrendererdata] _Tint ("Tint", Vector) = (1, 2, 3)
    _Wide ("Wide", Float) = (1, 2, 3, 4)
    _Gloss ("Gloss", Float) = 0.75
    _Count ("Count", Int) = -3
    _Cutoff ("Alpha cutoff", Range (0, 1)) = 0.5
    _MainTex ("Base (RGB)", 2D) = "white" { }
    _Cube ("Reflection", Cube) = "_Skybox" { TexGen CubeReflect Matrix [_CubeMatrix] LightmapMode 3D }
    _Volume ("Volume", 3D) = "" {}
    _Last ("Last", Any) = "black"
}
SubShader { Pass { } }
}
