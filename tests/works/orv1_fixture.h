/*
 * Holds an input and its expected output for the converter tests: one compares convertText(kOrv1)
 * with kExpected, and another opens the input as a file and checks both the text written and the
 * project loaded from it. The comparison is of whole strings, so indentation and line ends count.
 * A change to one constant needs the matching change in the other, and in the figures the opening
 * test derives from them, such as the transition start of 4300 ms, which is frame 129 at 30 frames
 * a second.
 */
#pragma once
// A hand-written project of the older editor and the ".orv2" text it converts to.
// The older editor wrote the canvas, materials, timeline rows and image transitions like this.

namespace tressel::test {

// Timeline items find their objects through buddy_uid, not uid. Several parts are irregular on
// purpose: "zz" matches no object, b4 has a start that is not a number, one uid is written as an
// attribute, the text content has a line break inside, and the left transition has no duration.
// None of these stops the conversion; the items "zz" and b4 and the left transition are left out,
// the two halves of the split uid are joined, and the line break disappears.
inline constexpr char kOrv1[] = R"(<DorvMVEditor archive="0"><Preview><ViewInfo><canvas_rect>x:0;y:0;w:1280;h:720</canvas_rect></ViewInfo>
<ViewModel><DorvSceneModel><ObjectMgr>
<Object><uid>{11111111-1111-1111-1111-111111111111}</uid><type>2</type><url>/m/a.png</url><rect>x:0;y:0;w:200;h:100</rect><pos>x:100;y:50</pos><zvalue>3</zvalue><alpha>255</alpha><rotate>-12.6</rotate><dobj_user><startPts>0</startPts><duration>500</duration></dobj_user><values><buddy_uid>[qstr]b1</buddy_uid><clipRect>[rectf]x:10;y:20;w:300;h:200</clipRect><transit.right>[map]{map}name:[qstr]trans.move;dur:[i]100;to:[qstr]{22222222-2222-2222-2222-222222222222};width:[i]30</transit.right><transit.left>[map]{map}name:[qstr]clip.x;dur:[i]0;to:[qstr];width:[i]0</transit.left></values></Object>
<Object><uid>{22222222-2222-2222-2222-222222222222}</uid><type>3</type><url>[text]</url><rect>x:0;y:0;w:200;h:100</rect><pos>x:0;y:0</pos><zvalue>1</zvalue><alpha>200</alpha><rotate>0</rotate><dobj_user><startPts>500</startPts><duration>100</duration></dobj_user><values><buddy_uid>[qstr]b2</buddy_uid><font>[font]DejaVu Sans,20,-1,5,75,0,0,0,0,0</font><color>[color]#FF0000</color><content>[qstr][str]Hi &amp;
 bye</content></values></Object>
<Object><uid {33333333-3333-3333-3333-333333333333}="{44444444-4444-4444-4444-444444444444}"/><type>1</type><url>/m/s.mp3</url><dobj_user><startPts>0</startPts><duration>100</duration><mv_cut_pos>1500</mv_cut_pos><mv_duration>1000</mv_duration></dobj_user><values><buddy_uid>b3</buddy_uid><volume>[i]300</volume><silence>[b]true</silence></values></Object>
<Object><uid>{55555555-5555-5555-5555-555555555555}</uid><type>2</type><url>/m/b.png</url><rect>x:0;y:0;w:20;h:10</rect><pos>x:0;y:0</pos><zvalue>4</zvalue><alpha>255</alpha><rotate>0</rotate><dobj_user><startPts>x</startPts><duration>5</duration></dobj_user><values><buddy_uid>b4</buddy_uid></values></Object>
</ObjectMgr></DorvSceneModel></ViewModel></Preview>
<Resource><ViewModel><DorvSceneModel version="1.2.0"><ObjectMgr><Object><uuid>{5}</uuid><type>movie</type><url>/m/v.mp4</url></Object><Object><type>text</type><name>T&amp;</name><values><color>[color]#00FF00</color><content>x</content><font>[font]Sans,20,-1,5,50,1,0,0,0,0</font></values></Object><Object><type>mic</type><url>/m/r.wav</url></Object></ObjectMgr></DorvSceneModel></ViewModel></Resource>
<TimeLine><PosCtrl><Tree version="1.2.0"><Group type="movie"><Row><Item><uid>zz</uid></Item></Row></Group><Group type="image"><Row><Item><uid>b1</uid></Item><Item><uid>b4</uid></Item></Row></Group><Group type="text"><Row><Item><uid>b2</uid></Item><Item/></Row><Row/></Group><Group type="music"><Row><Item><uid>b3</uid></Item></Row></Group></Tree></PosCtrl></TimeLine></DorvMVEditor>)";

// Object times are hundredths of a second, so 500 becomes 150 frames, while mv_cut_pos is in
// milliseconds, so 1500 becomes 45. Positions move from the corner to the centre: x is 100 + 200 /
// 2 - 1280 / 2 = -440. The angle -12.6 rounds to -13 and volume 300 is capped at 128. A group's
// first row is written as -1 and its second as 0. The transition lasts 30 frames, 129 to 159,
// across the cut at 150.
inline constexpr char kExpected[] = R"(<DorvEdit Version="1.0.0">
  <Render>
    <scene>
      <width>1280</width>
      <height>720</height>
    </scene>
  </Render>
  <Resource>
    <MaterialData>
      <uuid>{5}</uuid>
      <type>2</type>
      <name>v.mp4</name>
      <draggable>true</draggable>
      <path>/m/v.mp4</path>
    </MaterialData>
    <MaterialData>
      <type>8</type>
      <name>T&amp;</name>
      <font>Sans,20,-1,5,50,1,0,0,0,0</font>
      <color>#00FF00</color>
    </MaterialData>
    <MaterialData/>
  </Resource>
  <Timeline>
    <classify type="2" row="-1"/>
    <classify type="1" row="-1">
      <sourceItem>
        <start>0</start>
        <duration>150</duration>
        <path>/m/a.png</path>
        <uuid>{11111111-1111-1111-1111-111111111111}</uuid>
        <type>1</type>
        <previewRect>x: -440, y: -260, width: 200, height: 100</previewRect>
        <roration>-13</roration>
        <stretch>0</stretch>
        <clipRect>x: 10, y: 20, width: 300, height: 200</clipRect>
        <transparent>255</transparent>
        <z>3</z>
      </sourceItem>
    </classify>
    <classify type="16" row="-1">
      <sourceItem>
        <start>0</start>
        <duration>30</duration>
        <offset>45</offset>
        <path>/m/s.mp3</path>
        <originalduraion>30</originalduraion>
        <volume>128</volume>
        <mute>true</mute>
        <uuid>{33333333-3333-3333-3333-333333333333}{44444444-4444-4444-4444-444444444444}</uuid>
        <type>16</type>
      </sourceItem>
    </classify>
    <classify type="4" row="-1"/>
    <classify type="8" row="-1">
      <sourceItem>
        <start>150</start>
        <duration>30</duration>
        <uuid>{22222222-2222-2222-2222-222222222222}</uuid>
        <type>8</type>
        <previewRect>x: -540, y: -310, width: 200, height: 100</previewRect>
        <roration>0</roration>
        <stretch>0</stretch>
        <transparent>200</transparent>
        <z>1</z>
        <font>DejaVu Sans,20,-1,5,75,0,0,0,0,0</font>
        <color>#FF0000</color>
        <backgroundcolor>#000000</backgroundcolor>
        <backgroundtransparent>0</backgroundtransparent>
        <content>Hi &amp; bye</content>
        <subtitle>true</subtitle>
      </sourceItem>
    </classify>
    <classify type="8" row="0"/>
    <Trans>
      <TransItem>
        <startframe>129</startframe>
        <endframe>159</endframe>
        <durationframe>1000</durationframe>
        <name>trans_move</name>
        <ratio>7</ratio>
        <fromUUid>{11111111-1111-1111-1111-111111111111}</fromUUid>
        <toUUid>{22222222-2222-2222-2222-222222222222}</toUUid>
      </TransItem>
    </Trans>
  </Timeline>
</DorvEdit>)";

} // namespace tressel::test
