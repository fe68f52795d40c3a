/* A style definition with every kind of element statement and colours of
   every form the colour reader takes. */
DEFINE STYLE colours;
  STYLE Document / BACKGROUNDCOLOR = white;
  STYLE Body FROM Document 'the page body' /
    COLOR = red
    BORDERTOPCOLOR = light gray
    BORDERBOTTOMCOLOR = very dark purplish blue
    BORDERLEFTCOLOR = CX00FF00
    BORDERRIGHTCOLOR = #ff00ff
    STARTCOLOR = CMYKFF000000
    ENDCOLOR = GRAY80
    NEUTRALCOLOR = RGBAFF000080
    OUTLINECOLOR = H0FF80FF
    CONTRASTCOLOR = V0B4FF80
    LINKCOLOR = accent2
    FONT = ("Arial", 10pt, bold italic)
    MARGINLEFT = *;
  CLASS Table / BORDERWIDTH = 1px CELLPADDING = 2.5ex;
  CONTEXT 'td.total' FROM Table / FONTWEIGHT = bold;
  SCHEME 'office' / ACCENT2 = dark blue HEADING_FONT = ("Cambria", 14pt);
  EDIT Body / COLOR =| DMBLUE;
END;
DEFINE STYLE broken;
  STYLE a / COLOR = 12pt;
END;
DEFINE TREE withblock;
  STYLE = Data [ FOREGROUND = blue FONTSIZE = 9pt ];
END;
