DEFINE STYLE Schemes;
  SCHEME 'Office' / ACCENT2 = dark blue HEADING_FONT = ("Cambria", 14pt);
  STYLE Body / COLOR = accent2 FONT = heading_font;
  LIGHT_ON_DARK;
END;
