; The library-table game's calls, written from the VarrowEngine library's
; own table (e2e.varrow_table_rows holds this file to it; on a change,
; write the text `e2e_scene3d_game_files table-rows` prints into it below
; these comment lines): the library's declarations with one function past
; the table's end; the globals the calls pass by reference (ints 0-7, floats
; 8-15, the string 16, the arrays counts 17, xs 18, names 19); the logging
; of an answer by its result type; and missing_rows, which calls every row
; that takes a plug-in with plug-ins 99 and -1 and, where the row names an
; instance, with instance 99 of plug-in 0, logging each answer after the
; call's row, name and numbers.
library VarrowEngine
    function int GetPluginSlotCount()
    function bool IsPluginValid(int a0)
    function bool ResourceExists(string a0, int a1)
    function bool ModelHasMotion(string a0)
    function array<string> GetMotionNames(string a0)
    function void LoadAllDefinitions()
    function void SetTimeScale(int a0)
    function int CreateInstance(int a0)
    function bool DeleteInstance(int a0, int a1)
    function bool LoadInstances(int a0, ref array<int> a1, ref array<string> a2)
    function bool LoadInstance(int a0, int a1, string a2)
    function bool SaveLightParams(int a0, int a1, string a2)
    function bool IsInstanceLoading(int a0, int a1)
    function bool CreatePolyData(int a0, int a1, ref array<float> a2, ref array<float> a3, ref array<float> a4, ref array<int> a5, ref array<int> a6, ref array<int> a7, bool a8)
    function bool InstanceResourceExists(int a0, int a1, string a2)
    function bool GetInstanceName(int a0, int a1, ref string a2)
    function bool SetInstanceKind(int a0, int a1, int a2)
    function bool SetPosition(int a0, int a1, float a2, float a3, float a4)
    function bool GetPosition(int a0, int a1, ref float a2, ref float a3, ref float a4)
    function bool SetRotationY(int a0, int a1, float a2)
    function bool SetRotationX(int a0, int a1, float a2)
    function bool SetRotationZ(int a0, int a1, float a2)
    function bool GetRotationY(int a0, int a1, ref float a2)
    function bool GetRotationX(int a0, int a1, ref float a2)
    function bool GetRotationZ(int a0, int a1, ref float a2)
    function float GetScaleX(int a0, int a1)
    function float GetScaleY(int a0, int a1)
    function float GetScaleZ(int a0, int a1)
    function bool SetScaleX(int a0, int a1, float a2)
    function bool SetScaleY(int a0, int a1, float a2)
    function bool SetScaleZ(int a0, int a1, float a2)
    function bool SetCorner(int a0, int a1, int a2, float a3, float a4, float a5)
    function bool SetCornerUV(int a0, int a1, int a2, float a3, float a4)
    function bool SetColour(int a0, int a1, float a2, float a3, float a4)
    function bool GetColour(int a0, int a1, ref float a2, ref float a3, ref float a4)
    function bool SetAddColour(int a0, int a1, float a2, float a3, float a4)
    function bool GetAddColour(int a0, int a1, ref float a2, ref float a3, ref float a4)
    function bool SetAlpha(int a0, int a1, float a2)
    function bool GetAlpha(int a0, int a1, ref float a2)
    function bool SetDrawValue(int a0, int a1, float a2)
    function bool GetDrawValue(int a0, int a1, ref float a2)
    function bool SetVisible(int a0, int a1, bool a2)
    function bool SetDrawFlag(int a0, int a1, bool a2)
    function bool SetSphereShadow(int a0, int a1, bool a2)
    function bool IsVisible(int a0, int a1)
    function bool GetDrawFlag(int a0, int a1)
    function bool GetSphereShadow(int a0, int a1)
    function bool SetDrawSwitch(int a0, int a1, int a2, int a3)
    function bool GetDrawSwitch(int a0, int a1, int a2, ref int a3)
    function bool LoadMotion(int a0, int a1, string a2)
    function bool MotionExists(int a0, int a1, string a2)
    function int GetMotionMode(int a0, int a1)
    function float GetMotionFrame(int a0, int a1)
    function bool SetMotionMode(int a0, int a1, int a2)
    function bool SetMotionFrame(int a0, int a1, float a2)
    function bool SetMotionRange(int a0, int a1, float a2, float a3)
    function bool SetMotionLoopRange(int a0, int a1, float a2, float a3)
    function bool LoadNextMotion(int a0, int a1, string a2)
    function bool SetNextMotionMode(int a0, int a1, int a2)
    function bool SetNextMotionFrame(int a0, int a1, float a2)
    function bool SetNextMotionRange(int a0, int a1, float a2, float a3)
    function bool SetNextMotionLoopRange(int a0, int a1, float a2, float a3)
    function bool SetBlendWeight(int a0, int a1, float a2)
    function bool SetBlendMotions(int a0, int a1, bool a2)
    function bool GetBlendMotions(int a0, int a1)
    function bool SwapNextMotion(int a0, int a1)
    function bool ClearNextMotion(int a0, int a1)
    function int GetMaterialCount(int a0, int a1)
    function bool GetMaterialName(int a0, int a1, int a2, ref string a3)
    function float Reserved69(int a0, int a1, int a2, int a3)
    function bool Reserved70(int a0, int a1, int a2, int a3, float a4)
    function bool Reserved71(int a0, int a1)
    function bool SetLink(int a0, int a1, int a2, int a3)
    function int GetLink(int a0, int a1, int a2)
    function float GetFramesPerSecond(int a0, int a1)
    function bool SetFramesPerSecond(int a0, int a1, float a2)
    function int GetBoneCount(int a0, int a1)
    function bool GetBoneName(int a0, int a1, int a2, ref string a3)
    function bool GetBoneID(int a0, int a1, int a2, ref int a3)
    function int FindMotionEntry(int a0, int a1, string a2)
    function bool GetBoneWorldPosition(int a0, int a1, int a2, float a3, float a4, float a5, ref float a6, ref float a7, ref float a8)
    function bool SaveBoneSettings(int a0, int a1)
    function bool GetBoneControlled(int a0, int a1, int a2)
    function bool SetBoneControlled(int a0, int a1, int a2, bool a3)
    function bool GetBoneRotation(int a0, int a1, int a2, ref float a3, ref float a4, ref float a5)
    function bool GetBoneAngleMin(int a0, int a1, int a2, ref float a3, ref float a4, ref float a5)
    function bool GetBoneAngleMax(int a0, int a1, int a2, ref float a3, ref float a4, ref float a5)
    function bool SetBoneAngleMin(int a0, int a1, int a2, float a3, float a4, float a5)
    function bool SetBoneAngleMax(int a0, int a1, int a2, float a3, float a4, float a5)
    function bool SetBoneParamB(int a0, int a1, int a2, float a3)
    function bool SetBoneParamA(int a0, int a1, int a2, float a3)
    function bool SetBoneVelocityScale(int a0, int a1, int a2, float a3)
    function float GetBoneParamB(int a0, int a1, int a2)
    function float GetBoneParamA(int a0, int a1, int a2)
    function float GetBoneVelocityScale(int a0, int a1, int a2)
    function int GetShapeCount(int a0, int a1)
    function int GetShapeType(int a0, int a1, int a2)
    function bool GetShapePointA(int a0, int a1, int a2, ref float a3, ref float a4, ref float a5)
    function bool GetShapePointB(int a0, int a1, int a2, ref float a3, ref float a4, ref float a5)
    function float GetShapeRadius(int a0, int a1, int a2)
    function int GetShapeBone(int a0, int a1, int a2)
    function bool SetShapeType(int a0, int a1, int a2, int a3)
    function bool SetShapePointA(int a0, int a1, int a2, float a3, float a4, float a5)
    function bool SetShapePointB(int a0, int a1, int a2, float a3, float a4, float a5)
    function bool SetShapeRadius(int a0, int a1, int a2, float a3)
    function bool SetShapeBone(int a0, int a1, int a2, int a3)
    function bool AddShape(int a0, int a1)
    function bool RemoveShape(int a0, int a1, int a2)
    function int GetPolygonCount(int a0, int a1)
    function int GetVertexCount(int a0, int a1)
    function int GetNormalCount(int a0, int a1)
    function int GetObjectCount(int a0, int a1)
    function bool GetObjectName(int a0, int a1, int a2, ref string a3)
    function int GetObjectMaterialA(int a0, int a1, int a2)
    function int GetObjectMaterialB(int a0, int a1, int a2)
    function int GetObjectPolygonCount(int a0, int a1, int a2)
    function bool GetObjectAlpha(int a0, int a1, int a2)
    function int GetTextureMemory(int a0, int a1)
    function string GetPolyDataStatistics(int a0, int a1)
    function string GetTextureText(int a0, int a1)
    function bool GetBounds(int a0, int a1, ref float a2, ref float a3, ref float a4, ref float a5, ref float a6, ref float a7)
    function bool GetGroundHeight(int a0, int a1, float a2, float a3, ref float a4)
    function bool ClearDebugLines(int a0, int a1)
    function bool AddDebugLine(int a0, int a1, float a2, float a3, float a4, int a5, float a6, float a7, float a8, int a9)
    function float GetSphereRadiusAdd(int a0, int a1)
    function bool SetSphereRadiusAdd(int a0, int a1, float a2)
    function bool CopySceneLightParams(int a0, int a1)
    function bool CopyInstanceLightParams(int a0, int a1)
    function bool SetFollowTimeScale(int a0, int a1, bool a2)
    function bool GetFollowTimeScale(int a0, int a1)
    function bool GetExtraFlag(int a0, int a1)
    function bool SetExtraFlag(int a0, int a1, bool a2)
    function bool AddSkeletonDebugLines(int a0, int a1, int a2, int a3, int a4)
    function bool AddShapeDebugLines(int a0, int a1, int a2, int a3, int a4)
    function bool GetParticleFrameRange(int a0, int a1, ref int a2, ref int a3)
    function bool SetCameraPosition(int a0, float a1, float a2, float a3)
    function bool SetCameraYaw(int a0, float a1)
    function bool SetCameraPitch(int a0, float a1)
    function bool GetCameraPosition(int a0, ref float a1, ref float a2, ref float a3)
    function bool GetCameraYaw(int a0, ref float a1)
    function bool GetCameraPitch(int a0, ref float a1)
    function bool GetCameraAxisX(int a0, ref float a1, ref float a2, ref float a3)
    function bool GetCameraAxisY(int a0, ref float a1, ref float a2, ref float a3)
    function bool GetCameraAxisZ(int a0, ref float a1, ref float a2, ref float a3)
    function bool SetSwitchBlockOn(int a0, bool a1)
    function bool SetSwitchBlockValue1(int a0, float a1)
    function bool SetSwitchBlockValue2(int a0, float a1)
    function bool SetSwitchBlockValue3(int a0, float a1)
    function bool GetSwitchBlockOn(int a0, ref bool a1)
    function bool GetSwitchBlockValue1(int a0, ref float a1)
    function bool GetSwitchBlockValue2(int a0, ref float a1)
    function bool GetSwitchBlockValue3(int a0, ref float a1)
    function bool SetShadowLightDirection(int a0, float a1, float a2, float a3)
    function bool GetShadowLightDirection(int a0, ref float a1, ref float a2, ref float a3)
    function bool SetShadowFactorA(int a0, float a1)
    function float GetShadowFactorA(int a0)
    function float GetShadowValue(int a0, int a1)
    function int GetShadowMapCount(int a0)
    function float GetShadowSplit(int a0, int a1)
    function bool SetShadowOption(int a0, int a1)
    function bool SetShadowDirection(int a0, float a1, float a2, float a3)
    function bool SetShadowBias(int a0, float a1)
    function bool SetShadowValue(int a0, int a1, float a2)
    function bool SetShadowMapCount(int a0, int a1)
    function bool SetShadowSplit(int a0, int a1, float a2)
    function bool SetShadowFactorB(int a0, float a1)
    function float GetShadowFactorB(int a0)
    function bool SetSettingMode(int a0, int a1)
    function bool SetSettingA(int a0, float a1)
    function bool SetSettingB(int a0, float a1)
    function bool SetSettingColour(int a0, float a1, float a2, float a3)
    function int GetSettingMode(int a0)
    function float GetSettingA(int a0)
    function float GetSettingB(int a0)
    function void GetSettingColour(int a0, ref float a1, ref float a2, ref float a3)
    function bool SetSettingC(int a0, float a1)
    function float GetSettingC(int a0)
    function bool SetSettingD(int a0, float a1)
    function float GetSettingD(int a0)
    function bool SetSettingE(int a0, float a1)
    function float GetSettingE(int a0)
    function bool SetSettingVector(int a0, float a1, float a2, float a3)
    function bool GetSettingVector(int a0, ref float a1, ref float a2, ref float a3)
    function bool SetViewport(int a0, int a1, int a2, int a3, int a4)
    function bool SetProjection(int a0, float a1, float a2, float a3, float a4, float a5)
    function bool SetDrawMode(int a0, int a1)
    function int GetDrawMode(int a0)
    function bool SetOrderValue(int a0, int a1, int a2)
    function int GetOrderValue(int a0, int a1)
    function bool SetShadowMode(int a0, int a1)
    function bool SetOrderInt0(int a0, int a1)
    function bool SetOrderInt3(int a0, int a1)
    function bool SetOrderInt4(int a0, int a1)
    function bool SetOrderInt5(int a0, int a1)
    function bool SetOrderInt6(int a0, int a1)
    function bool SetOrderInt7(int a0, int a1)
    function bool SetSettingF(int a0, int a1)
    function int GetShadowMode(int a0)
    function int GetOrderInt0(int a0)
    function int GetOrderInt3(int a0)
    function int GetOrderInt4(int a0)
    function int GetOrderInt5(int a0)
    function int GetOrderInt6(int a0)
    function int GetOrderInt7(int a0)
    function int GetSettingF(int a0)
    function bool SetBuildOption(int a0, int a1, int a2)
    function int GetBuildOption(int a0, int a1)
    function int GetSettingG(int a0)
    function int GetSettingH(int a0)
    function bool SetSettingG(int a0, int a1)
    function bool SetSettingH(int a0, int a1)
    function int GetOrderInt1(int a0)
    function bool SetOrderInt1(int a0, int a1)
    function int GetOrderInt2(int a0)
    function bool SetOrderInt2(int a0, int a1)
    function float GetFloatParam(int a0, int a1)
    function bool SetFloatParam(int a0, int a1, float a2)
    function bool PickInstance(int a0, int a1, int a2, int a3, ref float a4, ref float a5, ref float a6)
    function bool GetGroundHeightAt(int a0, float a1, float a2, ref float a3)
    function bool MoveWithCollision(int a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7, ref float a8, ref float a9, ref float a10)
    function bool PickCollision(int a0, int a1, int a2, ref float a3, ref float a4, ref float a5)
    function bool FindRoute(int a0, float a1, float a2, float a3, float a4, float a5, float a6)
    function bool GetRoutePoints(int a0, ref array<float> a1, ref array<float> a2, ref array<float> a3)
    function bool GetSmoothedRoutePoints(int a0, ref array<float> a1, ref array<float> a2, ref array<float> a3)
    function bool WorldToScreen(int a0, float a1, float a2, float a3, ref int a4, ref int a5)
    function bool IsPluginLoading(int a0)
    function bool ResetLightParams(int a0)
    function bool SetLightParam(int a0, int a1, float a2)
    function float GetLightParam(int a0, int a1)
    function bool SetThreadLoading(int a0, bool a1)
    function bool GetThreadLoading(int a0)
    function bool ClearResourceCaches(int a0)
    function bool SuspendPlugin(int a0)
    function bool IsPluginSuspended(int a0)
    function bool ResumePlugin(int a0)
    function bool GetViewHistogram(int a0, ref array<int> a1)
    function int GetInstanceSlotCount(int a0)
    function bool GetPickRay(int a0, int a1, int a2, ref float a3, ref float a4, ref float a5, ref float a6, ref float a7, ref float a8)
    function bool SetParticleDefinitionText(int a0, int a1, string a2)
    function bool GetEmitterPosition(int a0, int a1, int a2, ref float a3, ref float a4, ref float a5)
    function bool GetEmitterFrameRange(int a0, int a1, int a2, ref int a3, ref int a4)
    function bool SetEmitterTrackEnabled(int a0, int a1, int a2, int a3, bool a4)
    function bool SetEmitterShowGizmo(int a0, int a1, int a2, bool a3)
    function bool SetEmitterShowParticleOutlines(int a0, int a1, int a2, bool a3)
    function float EvaluateTimingCurve(float a0, float a1, float a2, float a3, float a4)
    function bool SetModelDefinitionText(string a0, string a1)
    function bool SetMotionDefinitionText(string a0, string a1, string a2)
    function string ExportFBX(int a0, int a1)
    function int PastTheTable()
end
global int g0
global int g1
global int g2
global int g3
global int g4
global int g5
global int g6
global int g7
global float f0
global float f1
global float f2
global float f3
global float f4
global float f5
global float f6
global float f7
global string s0
global array<int> counts
global array<float> xs
global array<string> names
function void answer_int(string call, int value)
    NewString "e2e varrow: %s gives %d"
    PushLocalPage
    Push 0
    Ref 1
    Duplicate 1
    PageInc
    StringModulus 4
    PushLocalPage
    Push 1
    Ref 1
    StringModulus 2
    CallFunc say
    Return
end
function void answer_bool(string call, bool value)
    NewString "e2e varrow: %s gives %d"
    PushLocalPage
    Push 0
    Ref 1
    Duplicate 1
    PageInc
    StringModulus 4
    PushLocalPage
    Push 1
    Ref 1
    StringModulus 2
    CallFunc say
    Return
end
function void answer_float(string call, float value)
    NewString "e2e varrow: %s gives %f"
    PushLocalPage
    Push 0
    Ref 1
    Duplicate 1
    PageInc
    StringModulus 4
    PushLocalPage
    Push 1
    Ref 1
    StringModulus 3
    CallFunc say
    Return
end
function void answer_string(string call, string value)
    NewString "e2e varrow: %s gives \"%s\""
    PushLocalPage
    Push 0
    Ref 1
    Duplicate 1
    PageInc
    StringModulus 4
    PushLocalPage
    Push 1
    Ref 1
    Duplicate 1
    PageInc
    StringModulus 4
    CallFunc say
    Return
end
function void answer_void(string call)
    NewString "e2e varrow: %s gives nothing"
    PushLocalPage
    Push 0
    Ref 1
    Duplicate 1
    PageInc
    StringModulus 4
    CallFunc say
    Return
end
function void missing_rows()
    NewString "1 IsPluginValid plug-in 99"
    Push 99
    CallHll VarrowEngine.IsPluginValid, 0
    CallFunc answer_bool
    NewString "1 IsPluginValid plug-in -1"
    Push -1
    CallHll VarrowEngine.IsPluginValid, 0
    CallFunc answer_bool
    NewString "7 CreateInstance plug-in 99"
    Push 99
    CallHll VarrowEngine.CreateInstance, 0
    CallFunc answer_int
    NewString "7 CreateInstance plug-in -1"
    Push -1
    CallHll VarrowEngine.CreateInstance, 0
    CallFunc answer_int
    NewString "8 DeleteInstance plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.DeleteInstance, 0
    CallFunc answer_bool
    NewString "8 DeleteInstance plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.DeleteInstance, 0
    CallFunc answer_bool
    NewString "9 LoadInstances plug-in 99"
    Push 99
    PushGlobalPage
    Push 17
    Ref 1
    PushGlobalPage
    Push 19
    Ref 1
    CallHll VarrowEngine.LoadInstances, 0
    CallFunc answer_bool
    NewString "9 LoadInstances plug-in -1"
    Push -1
    PushGlobalPage
    Push 17
    Ref 1
    PushGlobalPage
    Push 19
    Ref 1
    CallHll VarrowEngine.LoadInstances, 0
    CallFunc answer_bool
    NewString "10 LoadInstance plug-in 99"
    Push 99
    Push 0
    NewString "x"
    CallHll VarrowEngine.LoadInstance, 0
    CallFunc answer_bool
    NewString "10 LoadInstance plug-in -1"
    Push -1
    Push 0
    NewString "x"
    CallHll VarrowEngine.LoadInstance, 0
    CallFunc answer_bool
    NewString "10 LoadInstance plug-in 0 instance 99"
    Push 0
    Push 99
    NewString "x"
    CallHll VarrowEngine.LoadInstance, 0
    CallFunc answer_bool
    NewString "11 SaveLightParams plug-in 99"
    Push 99
    Push 0
    NewString "x"
    CallHll VarrowEngine.SaveLightParams, 0
    CallFunc answer_bool
    NewString "11 SaveLightParams plug-in -1"
    Push -1
    Push 0
    NewString "x"
    CallHll VarrowEngine.SaveLightParams, 0
    CallFunc answer_bool
    NewString "11 SaveLightParams plug-in 0 instance 99"
    Push 0
    Push 99
    NewString "x"
    CallHll VarrowEngine.SaveLightParams, 0
    CallFunc answer_bool
    NewString "12 IsInstanceLoading plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.IsInstanceLoading, 0
    CallFunc answer_bool
    NewString "12 IsInstanceLoading plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.IsInstanceLoading, 0
    CallFunc answer_bool
    NewString "12 IsInstanceLoading plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.IsInstanceLoading, 0
    CallFunc answer_bool
    NewString "13 CreatePolyData plug-in 99"
    Push 99
    Push 0
    PushGlobalPage
    Push 18
    Ref 1
    PushGlobalPage
    Push 18
    Ref 1
    PushGlobalPage
    Push 18
    Ref 1
    PushGlobalPage
    Push 17
    Ref 1
    PushGlobalPage
    Push 17
    Ref 1
    PushGlobalPage
    Push 17
    Ref 1
    Push 1
    CallHll VarrowEngine.CreatePolyData, 0
    CallFunc answer_bool
    NewString "13 CreatePolyData plug-in -1"
    Push -1
    Push 0
    PushGlobalPage
    Push 18
    Ref 1
    PushGlobalPage
    Push 18
    Ref 1
    PushGlobalPage
    Push 18
    Ref 1
    PushGlobalPage
    Push 17
    Ref 1
    PushGlobalPage
    Push 17
    Ref 1
    PushGlobalPage
    Push 17
    Ref 1
    Push 1
    CallHll VarrowEngine.CreatePolyData, 0
    CallFunc answer_bool
    NewString "13 CreatePolyData plug-in 0 instance 99"
    Push 0
    Push 99
    PushGlobalPage
    Push 18
    Ref 1
    PushGlobalPage
    Push 18
    Ref 1
    PushGlobalPage
    Push 18
    Ref 1
    PushGlobalPage
    Push 17
    Ref 1
    PushGlobalPage
    Push 17
    Ref 1
    PushGlobalPage
    Push 17
    Ref 1
    Push 1
    CallHll VarrowEngine.CreatePolyData, 0
    CallFunc answer_bool
    NewString "14 InstanceResourceExists plug-in 99"
    Push 99
    Push 0
    NewString "x"
    CallHll VarrowEngine.InstanceResourceExists, 0
    CallFunc answer_bool
    NewString "14 InstanceResourceExists plug-in -1"
    Push -1
    Push 0
    NewString "x"
    CallHll VarrowEngine.InstanceResourceExists, 0
    CallFunc answer_bool
    NewString "14 InstanceResourceExists plug-in 0 instance 99"
    Push 0
    Push 99
    NewString "x"
    CallHll VarrowEngine.InstanceResourceExists, 0
    CallFunc answer_bool
    NewString "15 GetInstanceName plug-in 99"
    Push 99
    Push 0
    PushGlobalPage
    Push 16
    Ref 1
    CallHll VarrowEngine.GetInstanceName, 0
    CallFunc answer_bool
    NewString "15 GetInstanceName plug-in -1"
    Push -1
    Push 0
    PushGlobalPage
    Push 16
    Ref 1
    CallHll VarrowEngine.GetInstanceName, 0
    CallFunc answer_bool
    NewString "15 GetInstanceName plug-in 0 instance 99"
    Push 0
    Push 99
    PushGlobalPage
    Push 16
    Ref 1
    CallHll VarrowEngine.GetInstanceName, 0
    CallFunc answer_bool
    NewString "16 SetInstanceKind plug-in 99"
    Push 99
    Push 0
    Push 99
    CallHll VarrowEngine.SetInstanceKind, 0
    CallFunc answer_bool
    NewString "16 SetInstanceKind plug-in -1"
    Push -1
    Push 0
    Push 99
    CallHll VarrowEngine.SetInstanceKind, 0
    CallFunc answer_bool
    NewString "16 SetInstanceKind plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.SetInstanceKind, 0
    CallFunc answer_bool
    NewString "17 SetPosition plug-in 99"
    Push 99
    Push 0
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetPosition, 0
    CallFunc answer_bool
    NewString "17 SetPosition plug-in -1"
    Push -1
    Push 0
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetPosition, 0
    CallFunc answer_bool
    NewString "17 SetPosition plug-in 0 instance 99"
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetPosition, 0
    CallFunc answer_bool
    NewString "18 GetPosition plug-in 99"
    Push 99
    Push 0
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    CallHll VarrowEngine.GetPosition, 0
    CallFunc answer_bool
    NewString "18 GetPosition plug-in -1"
    Push -1
    Push 0
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    CallHll VarrowEngine.GetPosition, 0
    CallFunc answer_bool
    NewString "18 GetPosition plug-in 0 instance 99"
    Push 0
    Push 99
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    CallHll VarrowEngine.GetPosition, 0
    CallFunc answer_bool
    NewString "19 SetRotationY plug-in 99"
    Push 99
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetRotationY, 0
    CallFunc answer_bool
    NewString "19 SetRotationY plug-in -1"
    Push -1
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetRotationY, 0
    CallFunc answer_bool
    NewString "19 SetRotationY plug-in 0 instance 99"
    Push 0
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetRotationY, 0
    CallFunc answer_bool
    NewString "20 SetRotationX plug-in 99"
    Push 99
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetRotationX, 0
    CallFunc answer_bool
    NewString "20 SetRotationX plug-in -1"
    Push -1
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetRotationX, 0
    CallFunc answer_bool
    NewString "20 SetRotationX plug-in 0 instance 99"
    Push 0
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetRotationX, 0
    CallFunc answer_bool
    NewString "21 SetRotationZ plug-in 99"
    Push 99
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetRotationZ, 0
    CallFunc answer_bool
    NewString "21 SetRotationZ plug-in -1"
    Push -1
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetRotationZ, 0
    CallFunc answer_bool
    NewString "21 SetRotationZ plug-in 0 instance 99"
    Push 0
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetRotationZ, 0
    CallFunc answer_bool
    NewString "22 GetRotationY plug-in 99"
    Push 99
    Push 0
    PushGlobalPage
    Push 10
    CallHll VarrowEngine.GetRotationY, 0
    CallFunc answer_bool
    NewString "22 GetRotationY plug-in -1"
    Push -1
    Push 0
    PushGlobalPage
    Push 10
    CallHll VarrowEngine.GetRotationY, 0
    CallFunc answer_bool
    NewString "22 GetRotationY plug-in 0 instance 99"
    Push 0
    Push 99
    PushGlobalPage
    Push 10
    CallHll VarrowEngine.GetRotationY, 0
    CallFunc answer_bool
    NewString "23 GetRotationX plug-in 99"
    Push 99
    Push 0
    PushGlobalPage
    Push 10
    CallHll VarrowEngine.GetRotationX, 0
    CallFunc answer_bool
    NewString "23 GetRotationX plug-in -1"
    Push -1
    Push 0
    PushGlobalPage
    Push 10
    CallHll VarrowEngine.GetRotationX, 0
    CallFunc answer_bool
    NewString "23 GetRotationX plug-in 0 instance 99"
    Push 0
    Push 99
    PushGlobalPage
    Push 10
    CallHll VarrowEngine.GetRotationX, 0
    CallFunc answer_bool
    NewString "24 GetRotationZ plug-in 99"
    Push 99
    Push 0
    PushGlobalPage
    Push 10
    CallHll VarrowEngine.GetRotationZ, 0
    CallFunc answer_bool
    NewString "24 GetRotationZ plug-in -1"
    Push -1
    Push 0
    PushGlobalPage
    Push 10
    CallHll VarrowEngine.GetRotationZ, 0
    CallFunc answer_bool
    NewString "24 GetRotationZ plug-in 0 instance 99"
    Push 0
    Push 99
    PushGlobalPage
    Push 10
    CallHll VarrowEngine.GetRotationZ, 0
    CallFunc answer_bool
    NewString "25 GetScaleX plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetScaleX, 0
    CallFunc answer_float
    NewString "25 GetScaleX plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetScaleX, 0
    CallFunc answer_float
    NewString "25 GetScaleX plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.GetScaleX, 0
    CallFunc answer_float
    NewString "26 GetScaleY plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetScaleY, 0
    CallFunc answer_float
    NewString "26 GetScaleY plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetScaleY, 0
    CallFunc answer_float
    NewString "26 GetScaleY plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.GetScaleY, 0
    CallFunc answer_float
    NewString "27 GetScaleZ plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetScaleZ, 0
    CallFunc answer_float
    NewString "27 GetScaleZ plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetScaleZ, 0
    CallFunc answer_float
    NewString "27 GetScaleZ plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.GetScaleZ, 0
    CallFunc answer_float
    NewString "28 SetScaleX plug-in 99"
    Push 99
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetScaleX, 0
    CallFunc answer_bool
    NewString "28 SetScaleX plug-in -1"
    Push -1
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetScaleX, 0
    CallFunc answer_bool
    NewString "28 SetScaleX plug-in 0 instance 99"
    Push 0
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetScaleX, 0
    CallFunc answer_bool
    NewString "29 SetScaleY plug-in 99"
    Push 99
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetScaleY, 0
    CallFunc answer_bool
    NewString "29 SetScaleY plug-in -1"
    Push -1
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetScaleY, 0
    CallFunc answer_bool
    NewString "29 SetScaleY plug-in 0 instance 99"
    Push 0
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetScaleY, 0
    CallFunc answer_bool
    NewString "30 SetScaleZ plug-in 99"
    Push 99
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetScaleZ, 0
    CallFunc answer_bool
    NewString "30 SetScaleZ plug-in -1"
    Push -1
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetScaleZ, 0
    CallFunc answer_bool
    NewString "30 SetScaleZ plug-in 0 instance 99"
    Push 0
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetScaleZ, 0
    CallFunc answer_bool
    NewString "31 SetCorner plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetCorner, 0
    CallFunc answer_bool
    NewString "31 SetCorner plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetCorner, 0
    CallFunc answer_bool
    NewString "31 SetCorner plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetCorner, 0
    CallFunc answer_bool
    NewString "32 SetCornerUV plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetCornerUV, 0
    CallFunc answer_bool
    NewString "32 SetCornerUV plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetCornerUV, 0
    CallFunc answer_bool
    NewString "32 SetCornerUV plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetCornerUV, 0
    CallFunc answer_bool
    NewString "33 SetColour plug-in 99"
    Push 99
    Push 0
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetColour, 0
    CallFunc answer_bool
    NewString "33 SetColour plug-in -1"
    Push -1
    Push 0
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetColour, 0
    CallFunc answer_bool
    NewString "33 SetColour plug-in 0 instance 99"
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetColour, 0
    CallFunc answer_bool
    NewString "34 GetColour plug-in 99"
    Push 99
    Push 0
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    CallHll VarrowEngine.GetColour, 0
    CallFunc answer_bool
    NewString "34 GetColour plug-in -1"
    Push -1
    Push 0
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    CallHll VarrowEngine.GetColour, 0
    CallFunc answer_bool
    NewString "34 GetColour plug-in 0 instance 99"
    Push 0
    Push 99
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    CallHll VarrowEngine.GetColour, 0
    CallFunc answer_bool
    NewString "35 SetAddColour plug-in 99"
    Push 99
    Push 0
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetAddColour, 0
    CallFunc answer_bool
    NewString "35 SetAddColour plug-in -1"
    Push -1
    Push 0
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetAddColour, 0
    CallFunc answer_bool
    NewString "35 SetAddColour plug-in 0 instance 99"
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetAddColour, 0
    CallFunc answer_bool
    NewString "36 GetAddColour plug-in 99"
    Push 99
    Push 0
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    CallHll VarrowEngine.GetAddColour, 0
    CallFunc answer_bool
    NewString "36 GetAddColour plug-in -1"
    Push -1
    Push 0
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    CallHll VarrowEngine.GetAddColour, 0
    CallFunc answer_bool
    NewString "36 GetAddColour plug-in 0 instance 99"
    Push 0
    Push 99
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    CallHll VarrowEngine.GetAddColour, 0
    CallFunc answer_bool
    NewString "37 SetAlpha plug-in 99"
    Push 99
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetAlpha, 0
    CallFunc answer_bool
    NewString "37 SetAlpha plug-in -1"
    Push -1
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetAlpha, 0
    CallFunc answer_bool
    NewString "37 SetAlpha plug-in 0 instance 99"
    Push 0
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetAlpha, 0
    CallFunc answer_bool
    NewString "38 GetAlpha plug-in 99"
    Push 99
    Push 0
    PushGlobalPage
    Push 10
    CallHll VarrowEngine.GetAlpha, 0
    CallFunc answer_bool
    NewString "38 GetAlpha plug-in -1"
    Push -1
    Push 0
    PushGlobalPage
    Push 10
    CallHll VarrowEngine.GetAlpha, 0
    CallFunc answer_bool
    NewString "38 GetAlpha plug-in 0 instance 99"
    Push 0
    Push 99
    PushGlobalPage
    Push 10
    CallHll VarrowEngine.GetAlpha, 0
    CallFunc answer_bool
    NewString "39 SetDrawValue plug-in 99"
    Push 99
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetDrawValue, 0
    CallFunc answer_bool
    NewString "39 SetDrawValue plug-in -1"
    Push -1
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetDrawValue, 0
    CallFunc answer_bool
    NewString "39 SetDrawValue plug-in 0 instance 99"
    Push 0
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetDrawValue, 0
    CallFunc answer_bool
    NewString "40 GetDrawValue plug-in 99"
    Push 99
    Push 0
    PushGlobalPage
    Push 10
    CallHll VarrowEngine.GetDrawValue, 0
    CallFunc answer_bool
    NewString "40 GetDrawValue plug-in -1"
    Push -1
    Push 0
    PushGlobalPage
    Push 10
    CallHll VarrowEngine.GetDrawValue, 0
    CallFunc answer_bool
    NewString "40 GetDrawValue plug-in 0 instance 99"
    Push 0
    Push 99
    PushGlobalPage
    Push 10
    CallHll VarrowEngine.GetDrawValue, 0
    CallFunc answer_bool
    NewString "41 SetVisible plug-in 99"
    Push 99
    Push 0
    Push 1
    CallHll VarrowEngine.SetVisible, 0
    CallFunc answer_bool
    NewString "41 SetVisible plug-in -1"
    Push -1
    Push 0
    Push 1
    CallHll VarrowEngine.SetVisible, 0
    CallFunc answer_bool
    NewString "41 SetVisible plug-in 0 instance 99"
    Push 0
    Push 99
    Push 1
    CallHll VarrowEngine.SetVisible, 0
    CallFunc answer_bool
    NewString "42 SetDrawFlag plug-in 99"
    Push 99
    Push 0
    Push 1
    CallHll VarrowEngine.SetDrawFlag, 0
    CallFunc answer_bool
    NewString "42 SetDrawFlag plug-in -1"
    Push -1
    Push 0
    Push 1
    CallHll VarrowEngine.SetDrawFlag, 0
    CallFunc answer_bool
    NewString "42 SetDrawFlag plug-in 0 instance 99"
    Push 0
    Push 99
    Push 1
    CallHll VarrowEngine.SetDrawFlag, 0
    CallFunc answer_bool
    NewString "43 SetSphereShadow plug-in 99"
    Push 99
    Push 0
    Push 1
    CallHll VarrowEngine.SetSphereShadow, 0
    CallFunc answer_bool
    NewString "43 SetSphereShadow plug-in -1"
    Push -1
    Push 0
    Push 1
    CallHll VarrowEngine.SetSphereShadow, 0
    CallFunc answer_bool
    NewString "43 SetSphereShadow plug-in 0 instance 99"
    Push 0
    Push 99
    Push 1
    CallHll VarrowEngine.SetSphereShadow, 0
    CallFunc answer_bool
    NewString "44 IsVisible plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.IsVisible, 0
    CallFunc answer_bool
    NewString "44 IsVisible plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.IsVisible, 0
    CallFunc answer_bool
    NewString "44 IsVisible plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.IsVisible, 0
    CallFunc answer_bool
    NewString "45 GetDrawFlag plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetDrawFlag, 0
    CallFunc answer_bool
    NewString "45 GetDrawFlag plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetDrawFlag, 0
    CallFunc answer_bool
    NewString "45 GetDrawFlag plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.GetDrawFlag, 0
    CallFunc answer_bool
    NewString "46 GetSphereShadow plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetSphereShadow, 0
    CallFunc answer_bool
    NewString "46 GetSphereShadow plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetSphereShadow, 0
    CallFunc answer_bool
    NewString "46 GetSphereShadow plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.GetSphereShadow, 0
    CallFunc answer_bool
    NewString "47 SetDrawSwitch plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.SetDrawSwitch, 0
    CallFunc answer_bool
    NewString "47 SetDrawSwitch plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.SetDrawSwitch, 0
    CallFunc answer_bool
    NewString "47 SetDrawSwitch plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 99
    CallHll VarrowEngine.SetDrawSwitch, 0
    CallFunc answer_bool
    NewString "48 GetDrawSwitch plug-in 99"
    Push 99
    Push 0
    Push 99
    PushGlobalPage
    Push 3
    CallHll VarrowEngine.GetDrawSwitch, 0
    CallFunc answer_bool
    NewString "48 GetDrawSwitch plug-in -1"
    Push -1
    Push 0
    Push 99
    PushGlobalPage
    Push 3
    CallHll VarrowEngine.GetDrawSwitch, 0
    CallFunc answer_bool
    NewString "48 GetDrawSwitch plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    PushGlobalPage
    Push 3
    CallHll VarrowEngine.GetDrawSwitch, 0
    CallFunc answer_bool
    NewString "49 LoadMotion plug-in 99"
    Push 99
    Push 0
    NewString "x"
    CallHll VarrowEngine.LoadMotion, 0
    CallFunc answer_bool
    NewString "49 LoadMotion plug-in -1"
    Push -1
    Push 0
    NewString "x"
    CallHll VarrowEngine.LoadMotion, 0
    CallFunc answer_bool
    NewString "49 LoadMotion plug-in 0 instance 99"
    Push 0
    Push 99
    NewString "x"
    CallHll VarrowEngine.LoadMotion, 0
    CallFunc answer_bool
    NewString "50 MotionExists plug-in 99"
    Push 99
    Push 0
    NewString "x"
    CallHll VarrowEngine.MotionExists, 0
    CallFunc answer_bool
    NewString "50 MotionExists plug-in -1"
    Push -1
    Push 0
    NewString "x"
    CallHll VarrowEngine.MotionExists, 0
    CallFunc answer_bool
    NewString "50 MotionExists plug-in 0 instance 99"
    Push 0
    Push 99
    NewString "x"
    CallHll VarrowEngine.MotionExists, 0
    CallFunc answer_bool
    NewString "51 GetMotionMode plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetMotionMode, 0
    CallFunc answer_int
    NewString "51 GetMotionMode plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetMotionMode, 0
    CallFunc answer_int
    NewString "51 GetMotionMode plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.GetMotionMode, 0
    CallFunc answer_int
    NewString "52 GetMotionFrame plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetMotionFrame, 0
    CallFunc answer_float
    NewString "52 GetMotionFrame plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetMotionFrame, 0
    CallFunc answer_float
    NewString "52 GetMotionFrame plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.GetMotionFrame, 0
    CallFunc answer_float
    NewString "53 SetMotionMode plug-in 99"
    Push 99
    Push 0
    Push 99
    CallHll VarrowEngine.SetMotionMode, 0
    CallFunc answer_bool
    NewString "53 SetMotionMode plug-in -1"
    Push -1
    Push 0
    Push 99
    CallHll VarrowEngine.SetMotionMode, 0
    CallFunc answer_bool
    NewString "53 SetMotionMode plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.SetMotionMode, 0
    CallFunc answer_bool
    NewString "54 SetMotionFrame plug-in 99"
    Push 99
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetMotionFrame, 0
    CallFunc answer_bool
    NewString "54 SetMotionFrame plug-in -1"
    Push -1
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetMotionFrame, 0
    CallFunc answer_bool
    NewString "54 SetMotionFrame plug-in 0 instance 99"
    Push 0
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetMotionFrame, 0
    CallFunc answer_bool
    NewString "55 SetMotionRange plug-in 99"
    Push 99
    Push 0
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetMotionRange, 0
    CallFunc answer_bool
    NewString "55 SetMotionRange plug-in -1"
    Push -1
    Push 0
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetMotionRange, 0
    CallFunc answer_bool
    NewString "55 SetMotionRange plug-in 0 instance 99"
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetMotionRange, 0
    CallFunc answer_bool
    NewString "56 SetMotionLoopRange plug-in 99"
    Push 99
    Push 0
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetMotionLoopRange, 0
    CallFunc answer_bool
    NewString "56 SetMotionLoopRange plug-in -1"
    Push -1
    Push 0
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetMotionLoopRange, 0
    CallFunc answer_bool
    NewString "56 SetMotionLoopRange plug-in 0 instance 99"
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetMotionLoopRange, 0
    CallFunc answer_bool
    NewString "57 LoadNextMotion plug-in 99"
    Push 99
    Push 0
    NewString "x"
    CallHll VarrowEngine.LoadNextMotion, 0
    CallFunc answer_bool
    NewString "57 LoadNextMotion plug-in -1"
    Push -1
    Push 0
    NewString "x"
    CallHll VarrowEngine.LoadNextMotion, 0
    CallFunc answer_bool
    NewString "57 LoadNextMotion plug-in 0 instance 99"
    Push 0
    Push 99
    NewString "x"
    CallHll VarrowEngine.LoadNextMotion, 0
    CallFunc answer_bool
    NewString "58 SetNextMotionMode plug-in 99"
    Push 99
    Push 0
    Push 99
    CallHll VarrowEngine.SetNextMotionMode, 0
    CallFunc answer_bool
    NewString "58 SetNextMotionMode plug-in -1"
    Push -1
    Push 0
    Push 99
    CallHll VarrowEngine.SetNextMotionMode, 0
    CallFunc answer_bool
    NewString "58 SetNextMotionMode plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.SetNextMotionMode, 0
    CallFunc answer_bool
    NewString "59 SetNextMotionFrame plug-in 99"
    Push 99
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetNextMotionFrame, 0
    CallFunc answer_bool
    NewString "59 SetNextMotionFrame plug-in -1"
    Push -1
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetNextMotionFrame, 0
    CallFunc answer_bool
    NewString "59 SetNextMotionFrame plug-in 0 instance 99"
    Push 0
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetNextMotionFrame, 0
    CallFunc answer_bool
    NewString "60 SetNextMotionRange plug-in 99"
    Push 99
    Push 0
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetNextMotionRange, 0
    CallFunc answer_bool
    NewString "60 SetNextMotionRange plug-in -1"
    Push -1
    Push 0
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetNextMotionRange, 0
    CallFunc answer_bool
    NewString "60 SetNextMotionRange plug-in 0 instance 99"
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetNextMotionRange, 0
    CallFunc answer_bool
    NewString "61 SetNextMotionLoopRange plug-in 99"
    Push 99
    Push 0
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetNextMotionLoopRange, 0
    CallFunc answer_bool
    NewString "61 SetNextMotionLoopRange plug-in -1"
    Push -1
    Push 0
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetNextMotionLoopRange, 0
    CallFunc answer_bool
    NewString "61 SetNextMotionLoopRange plug-in 0 instance 99"
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetNextMotionLoopRange, 0
    CallFunc answer_bool
    NewString "62 SetBlendWeight plug-in 99"
    Push 99
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetBlendWeight, 0
    CallFunc answer_bool
    NewString "62 SetBlendWeight plug-in -1"
    Push -1
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetBlendWeight, 0
    CallFunc answer_bool
    NewString "62 SetBlendWeight plug-in 0 instance 99"
    Push 0
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetBlendWeight, 0
    CallFunc answer_bool
    NewString "63 SetBlendMotions plug-in 99"
    Push 99
    Push 0
    Push 1
    CallHll VarrowEngine.SetBlendMotions, 0
    CallFunc answer_bool
    NewString "63 SetBlendMotions plug-in -1"
    Push -1
    Push 0
    Push 1
    CallHll VarrowEngine.SetBlendMotions, 0
    CallFunc answer_bool
    NewString "63 SetBlendMotions plug-in 0 instance 99"
    Push 0
    Push 99
    Push 1
    CallHll VarrowEngine.SetBlendMotions, 0
    CallFunc answer_bool
    NewString "64 GetBlendMotions plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetBlendMotions, 0
    CallFunc answer_bool
    NewString "64 GetBlendMotions plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetBlendMotions, 0
    CallFunc answer_bool
    NewString "64 GetBlendMotions plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.GetBlendMotions, 0
    CallFunc answer_bool
    NewString "65 SwapNextMotion plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.SwapNextMotion, 0
    CallFunc answer_bool
    NewString "65 SwapNextMotion plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.SwapNextMotion, 0
    CallFunc answer_bool
    NewString "65 SwapNextMotion plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.SwapNextMotion, 0
    CallFunc answer_bool
    NewString "66 ClearNextMotion plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.ClearNextMotion, 0
    CallFunc answer_bool
    NewString "66 ClearNextMotion plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.ClearNextMotion, 0
    CallFunc answer_bool
    NewString "66 ClearNextMotion plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.ClearNextMotion, 0
    CallFunc answer_bool
    NewString "67 GetMaterialCount plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetMaterialCount, 0
    CallFunc answer_int
    NewString "67 GetMaterialCount plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetMaterialCount, 0
    CallFunc answer_int
    NewString "67 GetMaterialCount plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.GetMaterialCount, 0
    CallFunc answer_int
    NewString "68 GetMaterialName plug-in 99"
    Push 99
    Push 0
    Push 99
    PushGlobalPage
    Push 16
    Ref 1
    CallHll VarrowEngine.GetMaterialName, 0
    CallFunc answer_bool
    NewString "68 GetMaterialName plug-in -1"
    Push -1
    Push 0
    Push 99
    PushGlobalPage
    Push 16
    Ref 1
    CallHll VarrowEngine.GetMaterialName, 0
    CallFunc answer_bool
    NewString "68 GetMaterialName plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    PushGlobalPage
    Push 16
    Ref 1
    CallHll VarrowEngine.GetMaterialName, 0
    CallFunc answer_bool
    NewString "69 Reserved69 plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.Reserved69, 0
    CallFunc answer_float
    NewString "69 Reserved69 plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.Reserved69, 0
    CallFunc answer_float
    NewString "69 Reserved69 plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 99
    CallHll VarrowEngine.Reserved69, 0
    CallFunc answer_float
    NewString "70 Reserved70 plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 99
    Push 0.5
    CallHll VarrowEngine.Reserved70, 0
    CallFunc answer_bool
    NewString "70 Reserved70 plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 99
    Push 0.5
    CallHll VarrowEngine.Reserved70, 0
    CallFunc answer_bool
    NewString "70 Reserved70 plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 99
    Push 0.5
    CallHll VarrowEngine.Reserved70, 0
    CallFunc answer_bool
    NewString "71 Reserved71 plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.Reserved71, 0
    CallFunc answer_bool
    NewString "71 Reserved71 plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.Reserved71, 0
    CallFunc answer_bool
    NewString "71 Reserved71 plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.Reserved71, 0
    CallFunc answer_bool
    NewString "72 SetLink plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.SetLink, 0
    CallFunc answer_bool
    NewString "72 SetLink plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.SetLink, 0
    CallFunc answer_bool
    NewString "72 SetLink plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 99
    CallHll VarrowEngine.SetLink, 0
    CallFunc answer_bool
    NewString "73 GetLink plug-in 99"
    Push 99
    Push 0
    Push 99
    CallHll VarrowEngine.GetLink, 0
    CallFunc answer_int
    NewString "73 GetLink plug-in -1"
    Push -1
    Push 0
    Push 99
    CallHll VarrowEngine.GetLink, 0
    CallFunc answer_int
    NewString "73 GetLink plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.GetLink, 0
    CallFunc answer_int
    NewString "74 GetFramesPerSecond plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetFramesPerSecond, 0
    CallFunc answer_float
    NewString "74 GetFramesPerSecond plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetFramesPerSecond, 0
    CallFunc answer_float
    NewString "74 GetFramesPerSecond plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.GetFramesPerSecond, 0
    CallFunc answer_float
    NewString "75 SetFramesPerSecond plug-in 99"
    Push 99
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetFramesPerSecond, 0
    CallFunc answer_bool
    NewString "75 SetFramesPerSecond plug-in -1"
    Push -1
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetFramesPerSecond, 0
    CallFunc answer_bool
    NewString "75 SetFramesPerSecond plug-in 0 instance 99"
    Push 0
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetFramesPerSecond, 0
    CallFunc answer_bool
    NewString "76 GetBoneCount plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetBoneCount, 0
    CallFunc answer_int
    NewString "76 GetBoneCount plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetBoneCount, 0
    CallFunc answer_int
    NewString "76 GetBoneCount plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.GetBoneCount, 0
    CallFunc answer_int
    NewString "77 GetBoneName plug-in 99"
    Push 99
    Push 0
    Push 99
    PushGlobalPage
    Push 16
    Ref 1
    CallHll VarrowEngine.GetBoneName, 0
    CallFunc answer_bool
    NewString "77 GetBoneName plug-in -1"
    Push -1
    Push 0
    Push 99
    PushGlobalPage
    Push 16
    Ref 1
    CallHll VarrowEngine.GetBoneName, 0
    CallFunc answer_bool
    NewString "77 GetBoneName plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    PushGlobalPage
    Push 16
    Ref 1
    CallHll VarrowEngine.GetBoneName, 0
    CallFunc answer_bool
    NewString "78 GetBoneID plug-in 99"
    Push 99
    Push 0
    Push 99
    PushGlobalPage
    Push 3
    CallHll VarrowEngine.GetBoneID, 0
    CallFunc answer_bool
    NewString "78 GetBoneID plug-in -1"
    Push -1
    Push 0
    Push 99
    PushGlobalPage
    Push 3
    CallHll VarrowEngine.GetBoneID, 0
    CallFunc answer_bool
    NewString "78 GetBoneID plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    PushGlobalPage
    Push 3
    CallHll VarrowEngine.GetBoneID, 0
    CallFunc answer_bool
    NewString "79 FindMotionEntry plug-in 99"
    Push 99
    Push 0
    NewString "x"
    CallHll VarrowEngine.FindMotionEntry, 0
    CallFunc answer_int
    NewString "79 FindMotionEntry plug-in -1"
    Push -1
    Push 0
    NewString "x"
    CallHll VarrowEngine.FindMotionEntry, 0
    CallFunc answer_int
    NewString "79 FindMotionEntry plug-in 0 instance 99"
    Push 0
    Push 99
    NewString "x"
    CallHll VarrowEngine.FindMotionEntry, 0
    CallFunc answer_int
    NewString "80 GetBoneWorldPosition plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    PushGlobalPage
    Push 14
    PushGlobalPage
    Push 15
    PushGlobalPage
    Push 8
    CallHll VarrowEngine.GetBoneWorldPosition, 0
    CallFunc answer_bool
    NewString "80 GetBoneWorldPosition plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    PushGlobalPage
    Push 14
    PushGlobalPage
    Push 15
    PushGlobalPage
    Push 8
    CallHll VarrowEngine.GetBoneWorldPosition, 0
    CallFunc answer_bool
    NewString "80 GetBoneWorldPosition plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    PushGlobalPage
    Push 14
    PushGlobalPage
    Push 15
    PushGlobalPage
    Push 8
    CallHll VarrowEngine.GetBoneWorldPosition, 0
    CallFunc answer_bool
    NewString "81 SaveBoneSettings plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.SaveBoneSettings, 0
    CallFunc answer_bool
    NewString "81 SaveBoneSettings plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.SaveBoneSettings, 0
    CallFunc answer_bool
    NewString "81 SaveBoneSettings plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.SaveBoneSettings, 0
    CallFunc answer_bool
    NewString "82 GetBoneControlled plug-in 99"
    Push 99
    Push 0
    Push 99
    CallHll VarrowEngine.GetBoneControlled, 0
    CallFunc answer_bool
    NewString "82 GetBoneControlled plug-in -1"
    Push -1
    Push 0
    Push 99
    CallHll VarrowEngine.GetBoneControlled, 0
    CallFunc answer_bool
    NewString "82 GetBoneControlled plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.GetBoneControlled, 0
    CallFunc answer_bool
    NewString "83 SetBoneControlled plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 1
    CallHll VarrowEngine.SetBoneControlled, 0
    CallFunc answer_bool
    NewString "83 SetBoneControlled plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 1
    CallHll VarrowEngine.SetBoneControlled, 0
    CallFunc answer_bool
    NewString "83 SetBoneControlled plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 1
    CallHll VarrowEngine.SetBoneControlled, 0
    CallFunc answer_bool
    NewString "84 GetBoneRotation plug-in 99"
    Push 99
    Push 0
    Push 99
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    CallHll VarrowEngine.GetBoneRotation, 0
    CallFunc answer_bool
    NewString "84 GetBoneRotation plug-in -1"
    Push -1
    Push 0
    Push 99
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    CallHll VarrowEngine.GetBoneRotation, 0
    CallFunc answer_bool
    NewString "84 GetBoneRotation plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    CallHll VarrowEngine.GetBoneRotation, 0
    CallFunc answer_bool
    NewString "85 GetBoneAngleMin plug-in 99"
    Push 99
    Push 0
    Push 99
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    CallHll VarrowEngine.GetBoneAngleMin, 0
    CallFunc answer_bool
    NewString "85 GetBoneAngleMin plug-in -1"
    Push -1
    Push 0
    Push 99
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    CallHll VarrowEngine.GetBoneAngleMin, 0
    CallFunc answer_bool
    NewString "85 GetBoneAngleMin plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    CallHll VarrowEngine.GetBoneAngleMin, 0
    CallFunc answer_bool
    NewString "86 GetBoneAngleMax plug-in 99"
    Push 99
    Push 0
    Push 99
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    CallHll VarrowEngine.GetBoneAngleMax, 0
    CallFunc answer_bool
    NewString "86 GetBoneAngleMax plug-in -1"
    Push -1
    Push 0
    Push 99
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    CallHll VarrowEngine.GetBoneAngleMax, 0
    CallFunc answer_bool
    NewString "86 GetBoneAngleMax plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    CallHll VarrowEngine.GetBoneAngleMax, 0
    CallFunc answer_bool
    NewString "87 SetBoneAngleMin plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetBoneAngleMin, 0
    CallFunc answer_bool
    NewString "87 SetBoneAngleMin plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetBoneAngleMin, 0
    CallFunc answer_bool
    NewString "87 SetBoneAngleMin plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetBoneAngleMin, 0
    CallFunc answer_bool
    NewString "88 SetBoneAngleMax plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetBoneAngleMax, 0
    CallFunc answer_bool
    NewString "88 SetBoneAngleMax plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetBoneAngleMax, 0
    CallFunc answer_bool
    NewString "88 SetBoneAngleMax plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetBoneAngleMax, 0
    CallFunc answer_bool
    NewString "89 SetBoneParamB plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetBoneParamB, 0
    CallFunc answer_bool
    NewString "89 SetBoneParamB plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetBoneParamB, 0
    CallFunc answer_bool
    NewString "89 SetBoneParamB plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetBoneParamB, 0
    CallFunc answer_bool
    NewString "90 SetBoneParamA plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetBoneParamA, 0
    CallFunc answer_bool
    NewString "90 SetBoneParamA plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetBoneParamA, 0
    CallFunc answer_bool
    NewString "90 SetBoneParamA plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetBoneParamA, 0
    CallFunc answer_bool
    NewString "91 SetBoneVelocityScale plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetBoneVelocityScale, 0
    CallFunc answer_bool
    NewString "91 SetBoneVelocityScale plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetBoneVelocityScale, 0
    CallFunc answer_bool
    NewString "91 SetBoneVelocityScale plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetBoneVelocityScale, 0
    CallFunc answer_bool
    NewString "92 GetBoneParamB plug-in 99"
    Push 99
    Push 0
    Push 99
    CallHll VarrowEngine.GetBoneParamB, 0
    CallFunc answer_float
    NewString "92 GetBoneParamB plug-in -1"
    Push -1
    Push 0
    Push 99
    CallHll VarrowEngine.GetBoneParamB, 0
    CallFunc answer_float
    NewString "92 GetBoneParamB plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.GetBoneParamB, 0
    CallFunc answer_float
    NewString "93 GetBoneParamA plug-in 99"
    Push 99
    Push 0
    Push 99
    CallHll VarrowEngine.GetBoneParamA, 0
    CallFunc answer_float
    NewString "93 GetBoneParamA plug-in -1"
    Push -1
    Push 0
    Push 99
    CallHll VarrowEngine.GetBoneParamA, 0
    CallFunc answer_float
    NewString "93 GetBoneParamA plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.GetBoneParamA, 0
    CallFunc answer_float
    NewString "94 GetBoneVelocityScale plug-in 99"
    Push 99
    Push 0
    Push 99
    CallHll VarrowEngine.GetBoneVelocityScale, 0
    CallFunc answer_float
    NewString "94 GetBoneVelocityScale plug-in -1"
    Push -1
    Push 0
    Push 99
    CallHll VarrowEngine.GetBoneVelocityScale, 0
    CallFunc answer_float
    NewString "94 GetBoneVelocityScale plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.GetBoneVelocityScale, 0
    CallFunc answer_float
    NewString "95 GetShapeCount plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetShapeCount, 0
    CallFunc answer_int
    NewString "95 GetShapeCount plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetShapeCount, 0
    CallFunc answer_int
    NewString "95 GetShapeCount plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.GetShapeCount, 0
    CallFunc answer_int
    NewString "96 GetShapeType plug-in 99"
    Push 99
    Push 0
    Push 99
    CallHll VarrowEngine.GetShapeType, 0
    CallFunc answer_int
    NewString "96 GetShapeType plug-in -1"
    Push -1
    Push 0
    Push 99
    CallHll VarrowEngine.GetShapeType, 0
    CallFunc answer_int
    NewString "96 GetShapeType plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.GetShapeType, 0
    CallFunc answer_int
    NewString "97 GetShapePointA plug-in 99"
    Push 99
    Push 0
    Push 99
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    CallHll VarrowEngine.GetShapePointA, 0
    CallFunc answer_bool
    NewString "97 GetShapePointA plug-in -1"
    Push -1
    Push 0
    Push 99
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    CallHll VarrowEngine.GetShapePointA, 0
    CallFunc answer_bool
    NewString "97 GetShapePointA plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    CallHll VarrowEngine.GetShapePointA, 0
    CallFunc answer_bool
    NewString "98 GetShapePointB plug-in 99"
    Push 99
    Push 0
    Push 99
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    CallHll VarrowEngine.GetShapePointB, 0
    CallFunc answer_bool
    NewString "98 GetShapePointB plug-in -1"
    Push -1
    Push 0
    Push 99
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    CallHll VarrowEngine.GetShapePointB, 0
    CallFunc answer_bool
    NewString "98 GetShapePointB plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    CallHll VarrowEngine.GetShapePointB, 0
    CallFunc answer_bool
    NewString "99 GetShapeRadius plug-in 99"
    Push 99
    Push 0
    Push 99
    CallHll VarrowEngine.GetShapeRadius, 0
    CallFunc answer_float
    NewString "99 GetShapeRadius plug-in -1"
    Push -1
    Push 0
    Push 99
    CallHll VarrowEngine.GetShapeRadius, 0
    CallFunc answer_float
    NewString "99 GetShapeRadius plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.GetShapeRadius, 0
    CallFunc answer_float
    NewString "100 GetShapeBone plug-in 99"
    Push 99
    Push 0
    Push 99
    CallHll VarrowEngine.GetShapeBone, 0
    CallFunc answer_int
    NewString "100 GetShapeBone plug-in -1"
    Push -1
    Push 0
    Push 99
    CallHll VarrowEngine.GetShapeBone, 0
    CallFunc answer_int
    NewString "100 GetShapeBone plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.GetShapeBone, 0
    CallFunc answer_int
    NewString "101 SetShapeType plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.SetShapeType, 0
    CallFunc answer_bool
    NewString "101 SetShapeType plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.SetShapeType, 0
    CallFunc answer_bool
    NewString "101 SetShapeType plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 99
    CallHll VarrowEngine.SetShapeType, 0
    CallFunc answer_bool
    NewString "102 SetShapePointA plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetShapePointA, 0
    CallFunc answer_bool
    NewString "102 SetShapePointA plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetShapePointA, 0
    CallFunc answer_bool
    NewString "102 SetShapePointA plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetShapePointA, 0
    CallFunc answer_bool
    NewString "103 SetShapePointB plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetShapePointB, 0
    CallFunc answer_bool
    NewString "103 SetShapePointB plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetShapePointB, 0
    CallFunc answer_bool
    NewString "103 SetShapePointB plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetShapePointB, 0
    CallFunc answer_bool
    NewString "104 SetShapeRadius plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetShapeRadius, 0
    CallFunc answer_bool
    NewString "104 SetShapeRadius plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetShapeRadius, 0
    CallFunc answer_bool
    NewString "104 SetShapeRadius plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetShapeRadius, 0
    CallFunc answer_bool
    NewString "105 SetShapeBone plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.SetShapeBone, 0
    CallFunc answer_bool
    NewString "105 SetShapeBone plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.SetShapeBone, 0
    CallFunc answer_bool
    NewString "105 SetShapeBone plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 99
    CallHll VarrowEngine.SetShapeBone, 0
    CallFunc answer_bool
    NewString "106 AddShape plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.AddShape, 0
    CallFunc answer_bool
    NewString "106 AddShape plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.AddShape, 0
    CallFunc answer_bool
    NewString "106 AddShape plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.AddShape, 0
    CallFunc answer_bool
    NewString "107 RemoveShape plug-in 99"
    Push 99
    Push 0
    Push 99
    CallHll VarrowEngine.RemoveShape, 0
    CallFunc answer_bool
    NewString "107 RemoveShape plug-in -1"
    Push -1
    Push 0
    Push 99
    CallHll VarrowEngine.RemoveShape, 0
    CallFunc answer_bool
    NewString "107 RemoveShape plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.RemoveShape, 0
    CallFunc answer_bool
    NewString "108 GetPolygonCount plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetPolygonCount, 0
    CallFunc answer_int
    NewString "108 GetPolygonCount plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetPolygonCount, 0
    CallFunc answer_int
    NewString "108 GetPolygonCount plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.GetPolygonCount, 0
    CallFunc answer_int
    NewString "109 GetVertexCount plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetVertexCount, 0
    CallFunc answer_int
    NewString "109 GetVertexCount plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetVertexCount, 0
    CallFunc answer_int
    NewString "109 GetVertexCount plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.GetVertexCount, 0
    CallFunc answer_int
    NewString "110 GetNormalCount plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetNormalCount, 0
    CallFunc answer_int
    NewString "110 GetNormalCount plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetNormalCount, 0
    CallFunc answer_int
    NewString "110 GetNormalCount plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.GetNormalCount, 0
    CallFunc answer_int
    NewString "111 GetObjectCount plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetObjectCount, 0
    CallFunc answer_int
    NewString "111 GetObjectCount plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetObjectCount, 0
    CallFunc answer_int
    NewString "111 GetObjectCount plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.GetObjectCount, 0
    CallFunc answer_int
    NewString "112 GetObjectName plug-in 99"
    Push 99
    Push 0
    Push 99
    PushGlobalPage
    Push 16
    Ref 1
    CallHll VarrowEngine.GetObjectName, 0
    CallFunc answer_bool
    NewString "112 GetObjectName plug-in -1"
    Push -1
    Push 0
    Push 99
    PushGlobalPage
    Push 16
    Ref 1
    CallHll VarrowEngine.GetObjectName, 0
    CallFunc answer_bool
    NewString "112 GetObjectName plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    PushGlobalPage
    Push 16
    Ref 1
    CallHll VarrowEngine.GetObjectName, 0
    CallFunc answer_bool
    NewString "113 GetObjectMaterialA plug-in 99"
    Push 99
    Push 0
    Push 99
    CallHll VarrowEngine.GetObjectMaterialA, 0
    CallFunc answer_int
    NewString "113 GetObjectMaterialA plug-in -1"
    Push -1
    Push 0
    Push 99
    CallHll VarrowEngine.GetObjectMaterialA, 0
    CallFunc answer_int
    NewString "113 GetObjectMaterialA plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.GetObjectMaterialA, 0
    CallFunc answer_int
    NewString "114 GetObjectMaterialB plug-in 99"
    Push 99
    Push 0
    Push 99
    CallHll VarrowEngine.GetObjectMaterialB, 0
    CallFunc answer_int
    NewString "114 GetObjectMaterialB plug-in -1"
    Push -1
    Push 0
    Push 99
    CallHll VarrowEngine.GetObjectMaterialB, 0
    CallFunc answer_int
    NewString "114 GetObjectMaterialB plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.GetObjectMaterialB, 0
    CallFunc answer_int
    NewString "115 GetObjectPolygonCount plug-in 99"
    Push 99
    Push 0
    Push 99
    CallHll VarrowEngine.GetObjectPolygonCount, 0
    CallFunc answer_int
    NewString "115 GetObjectPolygonCount plug-in -1"
    Push -1
    Push 0
    Push 99
    CallHll VarrowEngine.GetObjectPolygonCount, 0
    CallFunc answer_int
    NewString "115 GetObjectPolygonCount plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.GetObjectPolygonCount, 0
    CallFunc answer_int
    NewString "116 GetObjectAlpha plug-in 99"
    Push 99
    Push 0
    Push 99
    CallHll VarrowEngine.GetObjectAlpha, 0
    CallFunc answer_bool
    NewString "116 GetObjectAlpha plug-in -1"
    Push -1
    Push 0
    Push 99
    CallHll VarrowEngine.GetObjectAlpha, 0
    CallFunc answer_bool
    NewString "116 GetObjectAlpha plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    CallHll VarrowEngine.GetObjectAlpha, 0
    CallFunc answer_bool
    NewString "117 GetTextureMemory plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetTextureMemory, 0
    CallFunc answer_int
    NewString "117 GetTextureMemory plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetTextureMemory, 0
    CallFunc answer_int
    NewString "117 GetTextureMemory plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.GetTextureMemory, 0
    CallFunc answer_int
    NewString "118 GetPolyDataStatistics plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetPolyDataStatistics, 0
    CallFunc answer_string
    NewString "118 GetPolyDataStatistics plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetPolyDataStatistics, 0
    CallFunc answer_string
    NewString "118 GetPolyDataStatistics plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.GetPolyDataStatistics, 0
    CallFunc answer_string
    NewString "119 GetTextureText plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetTextureText, 0
    CallFunc answer_string
    NewString "119 GetTextureText plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetTextureText, 0
    CallFunc answer_string
    NewString "119 GetTextureText plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.GetTextureText, 0
    CallFunc answer_string
    NewString "120 GetBounds plug-in 99"
    Push 99
    Push 0
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    PushGlobalPage
    Push 14
    PushGlobalPage
    Push 15
    CallHll VarrowEngine.GetBounds, 0
    CallFunc answer_bool
    NewString "120 GetBounds plug-in -1"
    Push -1
    Push 0
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    PushGlobalPage
    Push 14
    PushGlobalPage
    Push 15
    CallHll VarrowEngine.GetBounds, 0
    CallFunc answer_bool
    NewString "120 GetBounds plug-in 0 instance 99"
    Push 0
    Push 99
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    PushGlobalPage
    Push 14
    PushGlobalPage
    Push 15
    CallHll VarrowEngine.GetBounds, 0
    CallFunc answer_bool
    NewString "121 GetGroundHeight plug-in 99"
    Push 99
    Push 0
    Push 0.5
    Push 0.5
    PushGlobalPage
    Push 12
    CallHll VarrowEngine.GetGroundHeight, 0
    CallFunc answer_bool
    NewString "121 GetGroundHeight plug-in -1"
    Push -1
    Push 0
    Push 0.5
    Push 0.5
    PushGlobalPage
    Push 12
    CallHll VarrowEngine.GetGroundHeight, 0
    CallFunc answer_bool
    NewString "121 GetGroundHeight plug-in 0 instance 99"
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    PushGlobalPage
    Push 12
    CallHll VarrowEngine.GetGroundHeight, 0
    CallFunc answer_bool
    NewString "122 ClearDebugLines plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.ClearDebugLines, 0
    CallFunc answer_bool
    NewString "122 ClearDebugLines plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.ClearDebugLines, 0
    CallFunc answer_bool
    NewString "122 ClearDebugLines plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.ClearDebugLines, 0
    CallFunc answer_bool
    NewString "123 AddDebugLine plug-in 99"
    Push 99
    Push 0
    Push 0.5
    Push 0.5
    Push 0.5
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    Push 99
    CallHll VarrowEngine.AddDebugLine, 0
    CallFunc answer_bool
    NewString "123 AddDebugLine plug-in -1"
    Push -1
    Push 0
    Push 0.5
    Push 0.5
    Push 0.5
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    Push 99
    CallHll VarrowEngine.AddDebugLine, 0
    CallFunc answer_bool
    NewString "123 AddDebugLine plug-in 0 instance 99"
    Push 0
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    Push 99
    CallHll VarrowEngine.AddDebugLine, 0
    CallFunc answer_bool
    NewString "124 GetSphereRadiusAdd plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetSphereRadiusAdd, 0
    CallFunc answer_float
    NewString "124 GetSphereRadiusAdd plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetSphereRadiusAdd, 0
    CallFunc answer_float
    NewString "124 GetSphereRadiusAdd plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.GetSphereRadiusAdd, 0
    CallFunc answer_float
    NewString "125 SetSphereRadiusAdd plug-in 99"
    Push 99
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetSphereRadiusAdd, 0
    CallFunc answer_bool
    NewString "125 SetSphereRadiusAdd plug-in -1"
    Push -1
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetSphereRadiusAdd, 0
    CallFunc answer_bool
    NewString "125 SetSphereRadiusAdd plug-in 0 instance 99"
    Push 0
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetSphereRadiusAdd, 0
    CallFunc answer_bool
    NewString "126 CopySceneLightParams plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.CopySceneLightParams, 0
    CallFunc answer_bool
    NewString "126 CopySceneLightParams plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.CopySceneLightParams, 0
    CallFunc answer_bool
    NewString "126 CopySceneLightParams plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.CopySceneLightParams, 0
    CallFunc answer_bool
    NewString "127 CopyInstanceLightParams plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.CopyInstanceLightParams, 0
    CallFunc answer_bool
    NewString "127 CopyInstanceLightParams plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.CopyInstanceLightParams, 0
    CallFunc answer_bool
    NewString "127 CopyInstanceLightParams plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.CopyInstanceLightParams, 0
    CallFunc answer_bool
    NewString "128 SetFollowTimeScale plug-in 99"
    Push 99
    Push 0
    Push 1
    CallHll VarrowEngine.SetFollowTimeScale, 0
    CallFunc answer_bool
    NewString "128 SetFollowTimeScale plug-in -1"
    Push -1
    Push 0
    Push 1
    CallHll VarrowEngine.SetFollowTimeScale, 0
    CallFunc answer_bool
    NewString "128 SetFollowTimeScale plug-in 0 instance 99"
    Push 0
    Push 99
    Push 1
    CallHll VarrowEngine.SetFollowTimeScale, 0
    CallFunc answer_bool
    NewString "129 GetFollowTimeScale plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetFollowTimeScale, 0
    CallFunc answer_bool
    NewString "129 GetFollowTimeScale plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetFollowTimeScale, 0
    CallFunc answer_bool
    NewString "129 GetFollowTimeScale plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.GetFollowTimeScale, 0
    CallFunc answer_bool
    NewString "130 GetExtraFlag plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetExtraFlag, 0
    CallFunc answer_bool
    NewString "130 GetExtraFlag plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetExtraFlag, 0
    CallFunc answer_bool
    NewString "130 GetExtraFlag plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.GetExtraFlag, 0
    CallFunc answer_bool
    NewString "131 SetExtraFlag plug-in 99"
    Push 99
    Push 0
    Push 1
    CallHll VarrowEngine.SetExtraFlag, 0
    CallFunc answer_bool
    NewString "131 SetExtraFlag plug-in -1"
    Push -1
    Push 0
    Push 1
    CallHll VarrowEngine.SetExtraFlag, 0
    CallFunc answer_bool
    NewString "131 SetExtraFlag plug-in 0 instance 99"
    Push 0
    Push 99
    Push 1
    CallHll VarrowEngine.SetExtraFlag, 0
    CallFunc answer_bool
    NewString "132 AddSkeletonDebugLines plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 99
    Push 99
    CallHll VarrowEngine.AddSkeletonDebugLines, 0
    CallFunc answer_bool
    NewString "132 AddSkeletonDebugLines plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 99
    Push 99
    CallHll VarrowEngine.AddSkeletonDebugLines, 0
    CallFunc answer_bool
    NewString "132 AddSkeletonDebugLines plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 99
    Push 99
    CallHll VarrowEngine.AddSkeletonDebugLines, 0
    CallFunc answer_bool
    NewString "133 AddShapeDebugLines plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 99
    Push 99
    CallHll VarrowEngine.AddShapeDebugLines, 0
    CallFunc answer_bool
    NewString "133 AddShapeDebugLines plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 99
    Push 99
    CallHll VarrowEngine.AddShapeDebugLines, 0
    CallFunc answer_bool
    NewString "133 AddShapeDebugLines plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 99
    Push 99
    CallHll VarrowEngine.AddShapeDebugLines, 0
    CallFunc answer_bool
    NewString "134 GetParticleFrameRange plug-in 99"
    Push 99
    Push 0
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    CallHll VarrowEngine.GetParticleFrameRange, 0
    CallFunc answer_bool
    NewString "134 GetParticleFrameRange plug-in -1"
    Push -1
    Push 0
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    CallHll VarrowEngine.GetParticleFrameRange, 0
    CallFunc answer_bool
    NewString "134 GetParticleFrameRange plug-in 0 instance 99"
    Push 0
    Push 99
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    CallHll VarrowEngine.GetParticleFrameRange, 0
    CallFunc answer_bool
    NewString "135 SetCameraPosition plug-in 99"
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetCameraPosition, 0
    CallFunc answer_bool
    NewString "135 SetCameraPosition plug-in -1"
    Push -1
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetCameraPosition, 0
    CallFunc answer_bool
    NewString "136 SetCameraYaw plug-in 99"
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetCameraYaw, 0
    CallFunc answer_bool
    NewString "136 SetCameraYaw plug-in -1"
    Push -1
    Push 0.5
    CallHll VarrowEngine.SetCameraYaw, 0
    CallFunc answer_bool
    NewString "137 SetCameraPitch plug-in 99"
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetCameraPitch, 0
    CallFunc answer_bool
    NewString "137 SetCameraPitch plug-in -1"
    Push -1
    Push 0.5
    CallHll VarrowEngine.SetCameraPitch, 0
    CallFunc answer_bool
    NewString "138 GetCameraPosition plug-in 99"
    Push 99
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    CallHll VarrowEngine.GetCameraPosition, 0
    CallFunc answer_bool
    NewString "138 GetCameraPosition plug-in -1"
    Push -1
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    CallHll VarrowEngine.GetCameraPosition, 0
    CallFunc answer_bool
    NewString "139 GetCameraYaw plug-in 99"
    Push 99
    PushGlobalPage
    Push 9
    CallHll VarrowEngine.GetCameraYaw, 0
    CallFunc answer_bool
    NewString "139 GetCameraYaw plug-in -1"
    Push -1
    PushGlobalPage
    Push 9
    CallHll VarrowEngine.GetCameraYaw, 0
    CallFunc answer_bool
    NewString "140 GetCameraPitch plug-in 99"
    Push 99
    PushGlobalPage
    Push 9
    CallHll VarrowEngine.GetCameraPitch, 0
    CallFunc answer_bool
    NewString "140 GetCameraPitch plug-in -1"
    Push -1
    PushGlobalPage
    Push 9
    CallHll VarrowEngine.GetCameraPitch, 0
    CallFunc answer_bool
    NewString "141 GetCameraAxisX plug-in 99"
    Push 99
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    CallHll VarrowEngine.GetCameraAxisX, 0
    CallFunc answer_bool
    NewString "141 GetCameraAxisX plug-in -1"
    Push -1
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    CallHll VarrowEngine.GetCameraAxisX, 0
    CallFunc answer_bool
    NewString "142 GetCameraAxisY plug-in 99"
    Push 99
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    CallHll VarrowEngine.GetCameraAxisY, 0
    CallFunc answer_bool
    NewString "142 GetCameraAxisY plug-in -1"
    Push -1
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    CallHll VarrowEngine.GetCameraAxisY, 0
    CallFunc answer_bool
    NewString "143 GetCameraAxisZ plug-in 99"
    Push 99
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    CallHll VarrowEngine.GetCameraAxisZ, 0
    CallFunc answer_bool
    NewString "143 GetCameraAxisZ plug-in -1"
    Push -1
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    CallHll VarrowEngine.GetCameraAxisZ, 0
    CallFunc answer_bool
    NewString "144 SetSwitchBlockOn plug-in 99"
    Push 99
    Push 1
    CallHll VarrowEngine.SetSwitchBlockOn, 0
    CallFunc answer_bool
    NewString "144 SetSwitchBlockOn plug-in -1"
    Push -1
    Push 1
    CallHll VarrowEngine.SetSwitchBlockOn, 0
    CallFunc answer_bool
    NewString "145 SetSwitchBlockValue1 plug-in 99"
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetSwitchBlockValue1, 0
    CallFunc answer_bool
    NewString "145 SetSwitchBlockValue1 plug-in -1"
    Push -1
    Push 0.5
    CallHll VarrowEngine.SetSwitchBlockValue1, 0
    CallFunc answer_bool
    NewString "146 SetSwitchBlockValue2 plug-in 99"
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetSwitchBlockValue2, 0
    CallFunc answer_bool
    NewString "146 SetSwitchBlockValue2 plug-in -1"
    Push -1
    Push 0.5
    CallHll VarrowEngine.SetSwitchBlockValue2, 0
    CallFunc answer_bool
    NewString "147 SetSwitchBlockValue3 plug-in 99"
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetSwitchBlockValue3, 0
    CallFunc answer_bool
    NewString "147 SetSwitchBlockValue3 plug-in -1"
    Push -1
    Push 0.5
    CallHll VarrowEngine.SetSwitchBlockValue3, 0
    CallFunc answer_bool
    NewString "148 GetSwitchBlockOn plug-in 99"
    Push 99
    PushGlobalPage
    Push 1
    CallHll VarrowEngine.GetSwitchBlockOn, 0
    CallFunc answer_bool
    NewString "148 GetSwitchBlockOn plug-in -1"
    Push -1
    PushGlobalPage
    Push 1
    CallHll VarrowEngine.GetSwitchBlockOn, 0
    CallFunc answer_bool
    NewString "149 GetSwitchBlockValue1 plug-in 99"
    Push 99
    PushGlobalPage
    Push 9
    CallHll VarrowEngine.GetSwitchBlockValue1, 0
    CallFunc answer_bool
    NewString "149 GetSwitchBlockValue1 plug-in -1"
    Push -1
    PushGlobalPage
    Push 9
    CallHll VarrowEngine.GetSwitchBlockValue1, 0
    CallFunc answer_bool
    NewString "150 GetSwitchBlockValue2 plug-in 99"
    Push 99
    PushGlobalPage
    Push 9
    CallHll VarrowEngine.GetSwitchBlockValue2, 0
    CallFunc answer_bool
    NewString "150 GetSwitchBlockValue2 plug-in -1"
    Push -1
    PushGlobalPage
    Push 9
    CallHll VarrowEngine.GetSwitchBlockValue2, 0
    CallFunc answer_bool
    NewString "151 GetSwitchBlockValue3 plug-in 99"
    Push 99
    PushGlobalPage
    Push 9
    CallHll VarrowEngine.GetSwitchBlockValue3, 0
    CallFunc answer_bool
    NewString "151 GetSwitchBlockValue3 plug-in -1"
    Push -1
    PushGlobalPage
    Push 9
    CallHll VarrowEngine.GetSwitchBlockValue3, 0
    CallFunc answer_bool
    NewString "152 SetShadowLightDirection plug-in 99"
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetShadowLightDirection, 0
    CallFunc answer_bool
    NewString "152 SetShadowLightDirection plug-in -1"
    Push -1
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetShadowLightDirection, 0
    CallFunc answer_bool
    NewString "153 GetShadowLightDirection plug-in 99"
    Push 99
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    CallHll VarrowEngine.GetShadowLightDirection, 0
    CallFunc answer_bool
    NewString "153 GetShadowLightDirection plug-in -1"
    Push -1
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    CallHll VarrowEngine.GetShadowLightDirection, 0
    CallFunc answer_bool
    NewString "154 SetShadowFactorA plug-in 99"
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetShadowFactorA, 0
    CallFunc answer_bool
    NewString "154 SetShadowFactorA plug-in -1"
    Push -1
    Push 0.5
    CallHll VarrowEngine.SetShadowFactorA, 0
    CallFunc answer_bool
    NewString "155 GetShadowFactorA plug-in 99"
    Push 99
    CallHll VarrowEngine.GetShadowFactorA, 0
    CallFunc answer_float
    NewString "155 GetShadowFactorA plug-in -1"
    Push -1
    CallHll VarrowEngine.GetShadowFactorA, 0
    CallFunc answer_float
    NewString "156 GetShadowValue plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetShadowValue, 0
    CallFunc answer_float
    NewString "156 GetShadowValue plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetShadowValue, 0
    CallFunc answer_float
    NewString "157 GetShadowMapCount plug-in 99"
    Push 99
    CallHll VarrowEngine.GetShadowMapCount, 0
    CallFunc answer_int
    NewString "157 GetShadowMapCount plug-in -1"
    Push -1
    CallHll VarrowEngine.GetShadowMapCount, 0
    CallFunc answer_int
    NewString "158 GetShadowSplit plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetShadowSplit, 0
    CallFunc answer_float
    NewString "158 GetShadowSplit plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetShadowSplit, 0
    CallFunc answer_float
    NewString "159 SetShadowOption plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.SetShadowOption, 0
    CallFunc answer_bool
    NewString "159 SetShadowOption plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.SetShadowOption, 0
    CallFunc answer_bool
    NewString "160 SetShadowDirection plug-in 99"
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetShadowDirection, 0
    CallFunc answer_bool
    NewString "160 SetShadowDirection plug-in -1"
    Push -1
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetShadowDirection, 0
    CallFunc answer_bool
    NewString "161 SetShadowBias plug-in 99"
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetShadowBias, 0
    CallFunc answer_bool
    NewString "161 SetShadowBias plug-in -1"
    Push -1
    Push 0.5
    CallHll VarrowEngine.SetShadowBias, 0
    CallFunc answer_bool
    NewString "162 SetShadowValue plug-in 99"
    Push 99
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetShadowValue, 0
    CallFunc answer_bool
    NewString "162 SetShadowValue plug-in -1"
    Push -1
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetShadowValue, 0
    CallFunc answer_bool
    NewString "163 SetShadowMapCount plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.SetShadowMapCount, 0
    CallFunc answer_bool
    NewString "163 SetShadowMapCount plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.SetShadowMapCount, 0
    CallFunc answer_bool
    NewString "164 SetShadowSplit plug-in 99"
    Push 99
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetShadowSplit, 0
    CallFunc answer_bool
    NewString "164 SetShadowSplit plug-in -1"
    Push -1
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetShadowSplit, 0
    CallFunc answer_bool
    NewString "165 SetShadowFactorB plug-in 99"
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetShadowFactorB, 0
    CallFunc answer_bool
    NewString "165 SetShadowFactorB plug-in -1"
    Push -1
    Push 0.5
    CallHll VarrowEngine.SetShadowFactorB, 0
    CallFunc answer_bool
    NewString "166 GetShadowFactorB plug-in 99"
    Push 99
    CallHll VarrowEngine.GetShadowFactorB, 0
    CallFunc answer_float
    NewString "166 GetShadowFactorB plug-in -1"
    Push -1
    CallHll VarrowEngine.GetShadowFactorB, 0
    CallFunc answer_float
    NewString "167 SetSettingMode plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.SetSettingMode, 0
    CallFunc answer_bool
    NewString "167 SetSettingMode plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.SetSettingMode, 0
    CallFunc answer_bool
    NewString "168 SetSettingA plug-in 99"
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetSettingA, 0
    CallFunc answer_bool
    NewString "168 SetSettingA plug-in -1"
    Push -1
    Push 0.5
    CallHll VarrowEngine.SetSettingA, 0
    CallFunc answer_bool
    NewString "169 SetSettingB plug-in 99"
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetSettingB, 0
    CallFunc answer_bool
    NewString "169 SetSettingB plug-in -1"
    Push -1
    Push 0.5
    CallHll VarrowEngine.SetSettingB, 0
    CallFunc answer_bool
    NewString "170 SetSettingColour plug-in 99"
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetSettingColour, 0
    CallFunc answer_bool
    NewString "170 SetSettingColour plug-in -1"
    Push -1
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetSettingColour, 0
    CallFunc answer_bool
    NewString "171 GetSettingMode plug-in 99"
    Push 99
    CallHll VarrowEngine.GetSettingMode, 0
    CallFunc answer_int
    NewString "171 GetSettingMode plug-in -1"
    Push -1
    CallHll VarrowEngine.GetSettingMode, 0
    CallFunc answer_int
    NewString "172 GetSettingA plug-in 99"
    Push 99
    CallHll VarrowEngine.GetSettingA, 0
    CallFunc answer_float
    NewString "172 GetSettingA plug-in -1"
    Push -1
    CallHll VarrowEngine.GetSettingA, 0
    CallFunc answer_float
    NewString "173 GetSettingB plug-in 99"
    Push 99
    CallHll VarrowEngine.GetSettingB, 0
    CallFunc answer_float
    NewString "173 GetSettingB plug-in -1"
    Push -1
    CallHll VarrowEngine.GetSettingB, 0
    CallFunc answer_float
    NewString "174 GetSettingColour plug-in 99"
    Push 99
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    CallHll VarrowEngine.GetSettingColour, 0
    CallFunc answer_void
    NewString "174 GetSettingColour plug-in -1"
    Push -1
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    CallHll VarrowEngine.GetSettingColour, 0
    CallFunc answer_void
    NewString "175 SetSettingC plug-in 99"
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetSettingC, 0
    CallFunc answer_bool
    NewString "175 SetSettingC plug-in -1"
    Push -1
    Push 0.5
    CallHll VarrowEngine.SetSettingC, 0
    CallFunc answer_bool
    NewString "176 GetSettingC plug-in 99"
    Push 99
    CallHll VarrowEngine.GetSettingC, 0
    CallFunc answer_float
    NewString "176 GetSettingC plug-in -1"
    Push -1
    CallHll VarrowEngine.GetSettingC, 0
    CallFunc answer_float
    NewString "177 SetSettingD plug-in 99"
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetSettingD, 0
    CallFunc answer_bool
    NewString "177 SetSettingD plug-in -1"
    Push -1
    Push 0.5
    CallHll VarrowEngine.SetSettingD, 0
    CallFunc answer_bool
    NewString "178 GetSettingD plug-in 99"
    Push 99
    CallHll VarrowEngine.GetSettingD, 0
    CallFunc answer_float
    NewString "178 GetSettingD plug-in -1"
    Push -1
    CallHll VarrowEngine.GetSettingD, 0
    CallFunc answer_float
    NewString "179 SetSettingE plug-in 99"
    Push 99
    Push 0.5
    CallHll VarrowEngine.SetSettingE, 0
    CallFunc answer_bool
    NewString "179 SetSettingE plug-in -1"
    Push -1
    Push 0.5
    CallHll VarrowEngine.SetSettingE, 0
    CallFunc answer_bool
    NewString "180 GetSettingE plug-in 99"
    Push 99
    CallHll VarrowEngine.GetSettingE, 0
    CallFunc answer_float
    NewString "180 GetSettingE plug-in -1"
    Push -1
    CallHll VarrowEngine.GetSettingE, 0
    CallFunc answer_float
    NewString "181 SetSettingVector plug-in 99"
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetSettingVector, 0
    CallFunc answer_bool
    NewString "181 SetSettingVector plug-in -1"
    Push -1
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetSettingVector, 0
    CallFunc answer_bool
    NewString "182 GetSettingVector plug-in 99"
    Push 99
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    CallHll VarrowEngine.GetSettingVector, 0
    CallFunc answer_bool
    NewString "182 GetSettingVector plug-in -1"
    Push -1
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    CallHll VarrowEngine.GetSettingVector, 0
    CallFunc answer_bool
    NewString "183 SetViewport plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 99
    Push 99
    CallHll VarrowEngine.SetViewport, 0
    CallFunc answer_bool
    NewString "183 SetViewport plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 99
    Push 99
    CallHll VarrowEngine.SetViewport, 0
    CallFunc answer_bool
    NewString "184 SetProjection plug-in 99"
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetProjection, 0
    CallFunc answer_bool
    NewString "184 SetProjection plug-in -1"
    Push -1
    Push 0.5
    Push 0.5
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.SetProjection, 0
    CallFunc answer_bool
    NewString "185 SetDrawMode plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.SetDrawMode, 0
    CallFunc answer_bool
    NewString "185 SetDrawMode plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.SetDrawMode, 0
    CallFunc answer_bool
    NewString "186 GetDrawMode plug-in 99"
    Push 99
    CallHll VarrowEngine.GetDrawMode, 0
    CallFunc answer_int
    NewString "186 GetDrawMode plug-in -1"
    Push -1
    CallHll VarrowEngine.GetDrawMode, 0
    CallFunc answer_int
    NewString "187 SetOrderValue plug-in 99"
    Push 99
    Push 0
    Push 99
    CallHll VarrowEngine.SetOrderValue, 0
    CallFunc answer_bool
    NewString "187 SetOrderValue plug-in -1"
    Push -1
    Push 0
    Push 99
    CallHll VarrowEngine.SetOrderValue, 0
    CallFunc answer_bool
    NewString "188 GetOrderValue plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetOrderValue, 0
    CallFunc answer_int
    NewString "188 GetOrderValue plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetOrderValue, 0
    CallFunc answer_int
    NewString "189 SetShadowMode plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.SetShadowMode, 0
    CallFunc answer_bool
    NewString "189 SetShadowMode plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.SetShadowMode, 0
    CallFunc answer_bool
    NewString "190 SetOrderInt0 plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.SetOrderInt0, 0
    CallFunc answer_bool
    NewString "190 SetOrderInt0 plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.SetOrderInt0, 0
    CallFunc answer_bool
    NewString "191 SetOrderInt3 plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.SetOrderInt3, 0
    CallFunc answer_bool
    NewString "191 SetOrderInt3 plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.SetOrderInt3, 0
    CallFunc answer_bool
    NewString "192 SetOrderInt4 plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.SetOrderInt4, 0
    CallFunc answer_bool
    NewString "192 SetOrderInt4 plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.SetOrderInt4, 0
    CallFunc answer_bool
    NewString "193 SetOrderInt5 plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.SetOrderInt5, 0
    CallFunc answer_bool
    NewString "193 SetOrderInt5 plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.SetOrderInt5, 0
    CallFunc answer_bool
    NewString "194 SetOrderInt6 plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.SetOrderInt6, 0
    CallFunc answer_bool
    NewString "194 SetOrderInt6 plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.SetOrderInt6, 0
    CallFunc answer_bool
    NewString "195 SetOrderInt7 plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.SetOrderInt7, 0
    CallFunc answer_bool
    NewString "195 SetOrderInt7 plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.SetOrderInt7, 0
    CallFunc answer_bool
    NewString "196 SetSettingF plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.SetSettingF, 0
    CallFunc answer_bool
    NewString "196 SetSettingF plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.SetSettingF, 0
    CallFunc answer_bool
    NewString "197 GetShadowMode plug-in 99"
    Push 99
    CallHll VarrowEngine.GetShadowMode, 0
    CallFunc answer_int
    NewString "197 GetShadowMode plug-in -1"
    Push -1
    CallHll VarrowEngine.GetShadowMode, 0
    CallFunc answer_int
    NewString "198 GetOrderInt0 plug-in 99"
    Push 99
    CallHll VarrowEngine.GetOrderInt0, 0
    CallFunc answer_int
    NewString "198 GetOrderInt0 plug-in -1"
    Push -1
    CallHll VarrowEngine.GetOrderInt0, 0
    CallFunc answer_int
    NewString "199 GetOrderInt3 plug-in 99"
    Push 99
    CallHll VarrowEngine.GetOrderInt3, 0
    CallFunc answer_int
    NewString "199 GetOrderInt3 plug-in -1"
    Push -1
    CallHll VarrowEngine.GetOrderInt3, 0
    CallFunc answer_int
    NewString "200 GetOrderInt4 plug-in 99"
    Push 99
    CallHll VarrowEngine.GetOrderInt4, 0
    CallFunc answer_int
    NewString "200 GetOrderInt4 plug-in -1"
    Push -1
    CallHll VarrowEngine.GetOrderInt4, 0
    CallFunc answer_int
    NewString "201 GetOrderInt5 plug-in 99"
    Push 99
    CallHll VarrowEngine.GetOrderInt5, 0
    CallFunc answer_int
    NewString "201 GetOrderInt5 plug-in -1"
    Push -1
    CallHll VarrowEngine.GetOrderInt5, 0
    CallFunc answer_int
    NewString "202 GetOrderInt6 plug-in 99"
    Push 99
    CallHll VarrowEngine.GetOrderInt6, 0
    CallFunc answer_int
    NewString "202 GetOrderInt6 plug-in -1"
    Push -1
    CallHll VarrowEngine.GetOrderInt6, 0
    CallFunc answer_int
    NewString "203 GetOrderInt7 plug-in 99"
    Push 99
    CallHll VarrowEngine.GetOrderInt7, 0
    CallFunc answer_int
    NewString "203 GetOrderInt7 plug-in -1"
    Push -1
    CallHll VarrowEngine.GetOrderInt7, 0
    CallFunc answer_int
    NewString "204 GetSettingF plug-in 99"
    Push 99
    CallHll VarrowEngine.GetSettingF, 0
    CallFunc answer_int
    NewString "204 GetSettingF plug-in -1"
    Push -1
    CallHll VarrowEngine.GetSettingF, 0
    CallFunc answer_int
    NewString "205 SetBuildOption plug-in 99"
    Push 99
    Push 0
    Push 99
    CallHll VarrowEngine.SetBuildOption, 0
    CallFunc answer_bool
    NewString "205 SetBuildOption plug-in -1"
    Push -1
    Push 0
    Push 99
    CallHll VarrowEngine.SetBuildOption, 0
    CallFunc answer_bool
    NewString "206 GetBuildOption plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetBuildOption, 0
    CallFunc answer_int
    NewString "206 GetBuildOption plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetBuildOption, 0
    CallFunc answer_int
    NewString "207 GetSettingG plug-in 99"
    Push 99
    CallHll VarrowEngine.GetSettingG, 0
    CallFunc answer_int
    NewString "207 GetSettingG plug-in -1"
    Push -1
    CallHll VarrowEngine.GetSettingG, 0
    CallFunc answer_int
    NewString "208 GetSettingH plug-in 99"
    Push 99
    CallHll VarrowEngine.GetSettingH, 0
    CallFunc answer_int
    NewString "208 GetSettingH plug-in -1"
    Push -1
    CallHll VarrowEngine.GetSettingH, 0
    CallFunc answer_int
    NewString "209 SetSettingG plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.SetSettingG, 0
    CallFunc answer_bool
    NewString "209 SetSettingG plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.SetSettingG, 0
    CallFunc answer_bool
    NewString "210 SetSettingH plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.SetSettingH, 0
    CallFunc answer_bool
    NewString "210 SetSettingH plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.SetSettingH, 0
    CallFunc answer_bool
    NewString "211 GetOrderInt1 plug-in 99"
    Push 99
    CallHll VarrowEngine.GetOrderInt1, 0
    CallFunc answer_int
    NewString "211 GetOrderInt1 plug-in -1"
    Push -1
    CallHll VarrowEngine.GetOrderInt1, 0
    CallFunc answer_int
    NewString "212 SetOrderInt1 plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.SetOrderInt1, 0
    CallFunc answer_bool
    NewString "212 SetOrderInt1 plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.SetOrderInt1, 0
    CallFunc answer_bool
    NewString "213 GetOrderInt2 plug-in 99"
    Push 99
    CallHll VarrowEngine.GetOrderInt2, 0
    CallFunc answer_int
    NewString "213 GetOrderInt2 plug-in -1"
    Push -1
    CallHll VarrowEngine.GetOrderInt2, 0
    CallFunc answer_int
    NewString "214 SetOrderInt2 plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.SetOrderInt2, 0
    CallFunc answer_bool
    NewString "214 SetOrderInt2 plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.SetOrderInt2, 0
    CallFunc answer_bool
    NewString "215 GetFloatParam plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetFloatParam, 0
    CallFunc answer_float
    NewString "215 GetFloatParam plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetFloatParam, 0
    CallFunc answer_float
    NewString "216 SetFloatParam plug-in 99"
    Push 99
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetFloatParam, 0
    CallFunc answer_bool
    NewString "216 SetFloatParam plug-in -1"
    Push -1
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetFloatParam, 0
    CallFunc answer_bool
    NewString "217 PickInstance plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 99
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    PushGlobalPage
    Push 14
    CallHll VarrowEngine.PickInstance, 0
    CallFunc answer_bool
    NewString "217 PickInstance plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 99
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    PushGlobalPage
    Push 14
    CallHll VarrowEngine.PickInstance, 0
    CallFunc answer_bool
    NewString "217 PickInstance plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 99
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    PushGlobalPage
    Push 14
    CallHll VarrowEngine.PickInstance, 0
    CallFunc answer_bool
    NewString "218 GetGroundHeightAt plug-in 99"
    Push 99
    Push 0.5
    Push 0.5
    PushGlobalPage
    Push 11
    CallHll VarrowEngine.GetGroundHeightAt, 0
    CallFunc answer_bool
    NewString "218 GetGroundHeightAt plug-in -1"
    Push -1
    Push 0.5
    Push 0.5
    PushGlobalPage
    Push 11
    CallHll VarrowEngine.GetGroundHeightAt, 0
    CallFunc answer_bool
    NewString "219 MoveWithCollision plug-in 99"
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    Push 0.5
    Push 0.5
    Push 0.5
    Push 0.5
    PushGlobalPage
    Push 8
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    CallHll VarrowEngine.MoveWithCollision, 0
    CallFunc answer_bool
    NewString "219 MoveWithCollision plug-in -1"
    Push -1
    Push 0.5
    Push 0.5
    Push 0.5
    Push 0.5
    Push 0.5
    Push 0.5
    Push 0.5
    PushGlobalPage
    Push 8
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    CallHll VarrowEngine.MoveWithCollision, 0
    CallFunc answer_bool
    NewString "220 PickCollision plug-in 99"
    Push 99
    Push 0
    Push 99
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    CallHll VarrowEngine.PickCollision, 0
    CallFunc answer_bool
    NewString "220 PickCollision plug-in -1"
    Push -1
    Push 0
    Push 99
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    CallHll VarrowEngine.PickCollision, 0
    CallFunc answer_bool
    NewString "221 FindRoute plug-in 99"
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.FindRoute, 0
    CallFunc answer_bool
    NewString "221 FindRoute plug-in -1"
    Push -1
    Push 0.5
    Push 0.5
    Push 0.5
    Push 0.5
    Push 0.5
    Push 0.5
    CallHll VarrowEngine.FindRoute, 0
    CallFunc answer_bool
    NewString "222 GetRoutePoints plug-in 99"
    Push 99
    PushGlobalPage
    Push 18
    Ref 1
    PushGlobalPage
    Push 18
    Ref 1
    PushGlobalPage
    Push 18
    Ref 1
    CallHll VarrowEngine.GetRoutePoints, 0
    CallFunc answer_bool
    NewString "222 GetRoutePoints plug-in -1"
    Push -1
    PushGlobalPage
    Push 18
    Ref 1
    PushGlobalPage
    Push 18
    Ref 1
    PushGlobalPage
    Push 18
    Ref 1
    CallHll VarrowEngine.GetRoutePoints, 0
    CallFunc answer_bool
    NewString "223 GetSmoothedRoutePoints plug-in 99"
    Push 99
    PushGlobalPage
    Push 18
    Ref 1
    PushGlobalPage
    Push 18
    Ref 1
    PushGlobalPage
    Push 18
    Ref 1
    CallHll VarrowEngine.GetSmoothedRoutePoints, 0
    CallFunc answer_bool
    NewString "223 GetSmoothedRoutePoints plug-in -1"
    Push -1
    PushGlobalPage
    Push 18
    Ref 1
    PushGlobalPage
    Push 18
    Ref 1
    PushGlobalPage
    Push 18
    Ref 1
    CallHll VarrowEngine.GetSmoothedRoutePoints, 0
    CallFunc answer_bool
    NewString "224 WorldToScreen plug-in 99"
    Push 99
    Push 0.5
    Push 0.5
    Push 0.5
    PushGlobalPage
    Push 4
    PushGlobalPage
    Push 5
    CallHll VarrowEngine.WorldToScreen, 0
    CallFunc answer_bool
    NewString "224 WorldToScreen plug-in -1"
    Push -1
    Push 0.5
    Push 0.5
    Push 0.5
    PushGlobalPage
    Push 4
    PushGlobalPage
    Push 5
    CallHll VarrowEngine.WorldToScreen, 0
    CallFunc answer_bool
    NewString "225 IsPluginLoading plug-in 99"
    Push 99
    CallHll VarrowEngine.IsPluginLoading, 0
    CallFunc answer_bool
    NewString "225 IsPluginLoading plug-in -1"
    Push -1
    CallHll VarrowEngine.IsPluginLoading, 0
    CallFunc answer_bool
    NewString "226 ResetLightParams plug-in 99"
    Push 99
    CallHll VarrowEngine.ResetLightParams, 0
    CallFunc answer_bool
    NewString "226 ResetLightParams plug-in -1"
    Push -1
    CallHll VarrowEngine.ResetLightParams, 0
    CallFunc answer_bool
    NewString "227 SetLightParam plug-in 99"
    Push 99
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetLightParam, 0
    CallFunc answer_bool
    NewString "227 SetLightParam plug-in -1"
    Push -1
    Push 0
    Push 0.5
    CallHll VarrowEngine.SetLightParam, 0
    CallFunc answer_bool
    NewString "228 GetLightParam plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.GetLightParam, 0
    CallFunc answer_float
    NewString "228 GetLightParam plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.GetLightParam, 0
    CallFunc answer_float
    NewString "229 SetThreadLoading plug-in 99"
    Push 99
    Push 1
    CallHll VarrowEngine.SetThreadLoading, 0
    CallFunc answer_bool
    NewString "229 SetThreadLoading plug-in -1"
    Push -1
    Push 1
    CallHll VarrowEngine.SetThreadLoading, 0
    CallFunc answer_bool
    NewString "230 GetThreadLoading plug-in 99"
    Push 99
    CallHll VarrowEngine.GetThreadLoading, 0
    CallFunc answer_bool
    NewString "230 GetThreadLoading plug-in -1"
    Push -1
    CallHll VarrowEngine.GetThreadLoading, 0
    CallFunc answer_bool
    NewString "231 ClearResourceCaches plug-in 99"
    Push 99
    CallHll VarrowEngine.ClearResourceCaches, 0
    CallFunc answer_bool
    NewString "231 ClearResourceCaches plug-in -1"
    Push -1
    CallHll VarrowEngine.ClearResourceCaches, 0
    CallFunc answer_bool
    NewString "232 SuspendPlugin plug-in 99"
    Push 99
    CallHll VarrowEngine.SuspendPlugin, 0
    CallFunc answer_bool
    NewString "232 SuspendPlugin plug-in -1"
    Push -1
    CallHll VarrowEngine.SuspendPlugin, 0
    CallFunc answer_bool
    NewString "233 IsPluginSuspended plug-in 99"
    Push 99
    CallHll VarrowEngine.IsPluginSuspended, 0
    CallFunc answer_bool
    NewString "233 IsPluginSuspended plug-in -1"
    Push -1
    CallHll VarrowEngine.IsPluginSuspended, 0
    CallFunc answer_bool
    NewString "234 ResumePlugin plug-in 99"
    Push 99
    CallHll VarrowEngine.ResumePlugin, 0
    CallFunc answer_bool
    NewString "234 ResumePlugin plug-in -1"
    Push -1
    CallHll VarrowEngine.ResumePlugin, 0
    CallFunc answer_bool
    NewString "235 GetViewHistogram plug-in 99"
    Push 99
    PushGlobalPage
    Push 17
    Ref 1
    CallHll VarrowEngine.GetViewHistogram, 0
    CallFunc answer_bool
    NewString "235 GetViewHistogram plug-in -1"
    Push -1
    PushGlobalPage
    Push 17
    Ref 1
    CallHll VarrowEngine.GetViewHistogram, 0
    CallFunc answer_bool
    NewString "236 GetInstanceSlotCount plug-in 99"
    Push 99
    CallHll VarrowEngine.GetInstanceSlotCount, 0
    CallFunc answer_int
    NewString "236 GetInstanceSlotCount plug-in -1"
    Push -1
    CallHll VarrowEngine.GetInstanceSlotCount, 0
    CallFunc answer_int
    NewString "237 GetPickRay plug-in 99"
    Push 99
    Push 0
    Push 99
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    PushGlobalPage
    Push 14
    PushGlobalPage
    Push 15
    PushGlobalPage
    Push 8
    CallHll VarrowEngine.GetPickRay, 0
    CallFunc answer_bool
    NewString "237 GetPickRay plug-in -1"
    Push -1
    Push 0
    Push 99
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    PushGlobalPage
    Push 14
    PushGlobalPage
    Push 15
    PushGlobalPage
    Push 8
    CallHll VarrowEngine.GetPickRay, 0
    CallFunc answer_bool
    NewString "238 SetParticleDefinitionText plug-in 99"
    Push 99
    Push 0
    NewString "x"
    CallHll VarrowEngine.SetParticleDefinitionText, 0
    CallFunc answer_bool
    NewString "238 SetParticleDefinitionText plug-in -1"
    Push -1
    Push 0
    NewString "x"
    CallHll VarrowEngine.SetParticleDefinitionText, 0
    CallFunc answer_bool
    NewString "238 SetParticleDefinitionText plug-in 0 instance 99"
    Push 0
    Push 99
    NewString "x"
    CallHll VarrowEngine.SetParticleDefinitionText, 0
    CallFunc answer_bool
    NewString "239 GetEmitterPosition plug-in 99"
    Push 99
    Push 0
    Push 99
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    CallHll VarrowEngine.GetEmitterPosition, 0
    CallFunc answer_bool
    NewString "239 GetEmitterPosition plug-in -1"
    Push -1
    Push 0
    Push 99
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    CallHll VarrowEngine.GetEmitterPosition, 0
    CallFunc answer_bool
    NewString "239 GetEmitterPosition plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    PushGlobalPage
    Push 11
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    CallHll VarrowEngine.GetEmitterPosition, 0
    CallFunc answer_bool
    NewString "240 GetEmitterFrameRange plug-in 99"
    Push 99
    Push 0
    Push 99
    PushGlobalPage
    Push 3
    PushGlobalPage
    Push 4
    CallHll VarrowEngine.GetEmitterFrameRange, 0
    CallFunc answer_bool
    NewString "240 GetEmitterFrameRange plug-in -1"
    Push -1
    Push 0
    Push 99
    PushGlobalPage
    Push 3
    PushGlobalPage
    Push 4
    CallHll VarrowEngine.GetEmitterFrameRange, 0
    CallFunc answer_bool
    NewString "240 GetEmitterFrameRange plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    PushGlobalPage
    Push 3
    PushGlobalPage
    Push 4
    CallHll VarrowEngine.GetEmitterFrameRange, 0
    CallFunc answer_bool
    NewString "241 SetEmitterTrackEnabled plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 99
    Push 1
    CallHll VarrowEngine.SetEmitterTrackEnabled, 0
    CallFunc answer_bool
    NewString "241 SetEmitterTrackEnabled plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 99
    Push 1
    CallHll VarrowEngine.SetEmitterTrackEnabled, 0
    CallFunc answer_bool
    NewString "241 SetEmitterTrackEnabled plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 99
    Push 1
    CallHll VarrowEngine.SetEmitterTrackEnabled, 0
    CallFunc answer_bool
    NewString "242 SetEmitterShowGizmo plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 1
    CallHll VarrowEngine.SetEmitterShowGizmo, 0
    CallFunc answer_bool
    NewString "242 SetEmitterShowGizmo plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 1
    CallHll VarrowEngine.SetEmitterShowGizmo, 0
    CallFunc answer_bool
    NewString "242 SetEmitterShowGizmo plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 1
    CallHll VarrowEngine.SetEmitterShowGizmo, 0
    CallFunc answer_bool
    NewString "243 SetEmitterShowParticleOutlines plug-in 99"
    Push 99
    Push 0
    Push 99
    Push 1
    CallHll VarrowEngine.SetEmitterShowParticleOutlines, 0
    CallFunc answer_bool
    NewString "243 SetEmitterShowParticleOutlines plug-in -1"
    Push -1
    Push 0
    Push 99
    Push 1
    CallHll VarrowEngine.SetEmitterShowParticleOutlines, 0
    CallFunc answer_bool
    NewString "243 SetEmitterShowParticleOutlines plug-in 0 instance 99"
    Push 0
    Push 99
    Push 99
    Push 1
    CallHll VarrowEngine.SetEmitterShowParticleOutlines, 0
    CallFunc answer_bool
    NewString "247 ExportFBX plug-in 99"
    Push 99
    Push 0
    CallHll VarrowEngine.ExportFBX, 0
    CallFunc answer_string
    NewString "247 ExportFBX plug-in -1"
    Push -1
    Push 0
    CallHll VarrowEngine.ExportFBX, 0
    CallFunc answer_string
    NewString "247 ExportFBX plug-in 0 instance 99"
    Push 0
    Push 99
    CallHll VarrowEngine.ExportFBX, 0
    CallFunc answer_string
    Return
end
