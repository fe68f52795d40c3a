DEFINE STYLE Every;
  NOTES 'Every statement and value kind of a style definition';
  PARENT = Styles.Default;
  LIGHT_ON_DARK = OFF;
  PRIVATE;
  STYLE Body FROM Document 'the body' /
    BACKGROUNDCOLOR = light gray
    COLOR = #ff00ff
    BORDERCOLOR = cx336699
    BORDERTOPCOLOR = red
    BORDERBOTTOMCOLOR = accent1
    BORDERLEFTCOLOR = notacolour
    BORDERRIGHTCOLOR = very dark purplish blue
    STARTCOLOR = CMYKFF000000
    ENDCOLOR = GRAY80
    NEUTRALCOLOR = RGBAFF000080
    OUTLINECOLOR = H0FF80FF
    CONTRASTCOLOR = V0B4FF80
    LINKCOLOR = DMBLUE
    FONT = ("Arial", 10pt, bold italic wide)
    MARGINLEFT = *
    MARGINRIGHT = 2in
    MARGINTOP = 1.5cm
    MARGINBOTTOM = 3px
    CELLWIDTH = 50%
    CELLHEIGHT = 4mm
    PADDING = 2spx
    PADDINGLEFT = 2.5ex
    PADDINGRIGHT = 1em
    PADDINGTOP = 6pc
    PADDINGBOTTOM = 12;
  STYLE Data, Header /
    FONT = heading_font
    FOREGROUND = SYMGET('fg')
    BORDERRIGHTCOLOR = RESOLVE('bg')
    BORDERCOLOR = REGISTRY('colours/border')
    LINKCOLOR = EXPRESSION('1 + 2')
    VISITEDLINKCOLOR = DYNAMIC('dv')
    ACTIVELINKCOLOR = _myvar_
    OUTLINECOLOR = myfunc('an ''arg''')
    CONTRASTCOLOR = myfunc(foreground)
    'my-attr' = 'my value'
    'other' =| 'x'
    BACKGROUNDCOLOR =| blue;
  CLASS Table / PRETEXT = 'it''s' POSTTEXT = 'a & b %x' FRAME = box BORDERSTYLE = solid
    FONT = ("Times") FONTFAMILY = 'Times New Roman';
  CLASS Cell FROM Data / ASIS = on WATERMARK = off BODYSCROLLBAR = auto JUST = center VJUST = top
    FONTWEIGHT = bold FONTSTYLE = italic FONTWIDTH = narrow FONTSIZE = best12. TEXTALIGN = _undef_;
  CONTEXT 'td.x' / COLOR = red;
  CONTEXT 'th.y' FROM Header;
  SCHEME 'Light' / ;
  STYLE Plain;
  STYLE Face / FONT_FACE = Arial;
  STYLE Courier / FONT = (Courier, 8 pt, light slant) BACKGROUNDIMAGE = 'a.png';
  EDIT Body / COLOR = green;
END;
DEFINE TREE Blocks;
  STYLE = Data [ COLOR = red FONT = ("Arial",10pt,bold) MARGINLEFT = * ];
END;
DEFINE TREE Braces;
  STYLE = { BACKGROUNDCOLOR = #ff00ff FRAME = box };
END;
