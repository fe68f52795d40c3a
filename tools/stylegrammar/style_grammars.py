#!/usr/bin/env python3
"""Writes the two grammars of the style template from one description:

    template/compile/style.grammar            the statement grammar (522)
    template/compile/style_attribute.grammar  the bracketed attribute list (1825)

The attribute groups, their value keywords and the value forms are listed
once here, so that the two grammars take exactly the same settings. Run it
after changing this file and commit both outputs:

    python3 tools/stylegrammar/style_grammars.py
"""
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Attribute groups in the order of the definition language's table:
# (rule name, value nonterminal, attribute keywords).
GROUPS = [
    ("colour", "colour_value",
     "LINKCOLOR VISITEDLINKCOLOR ACTIVELINKCOLOR BACKGROUND BACKGROUNDCOLOR FOREGROUND COLOR "
     "BORDERCOLOR BORDERTOPCOLOR BORDERBOTTOMCOLOR BORDERLEFTCOLOR BORDERRIGHTCOLOR "
     "BORDERCOLORDARK BORDERCOLORLIGHT CONTRASTCOLOR STARTCOLOR NEUTRALCOLOR ENDCOLOR OUTLINECOLOR "
     "ALTCOLOR"),
    ("length", "length_value",
     "BORDERWIDTH BORDERTOPWIDTH BORDERBOTTOMWIDTH BORDERLEFTWIDTH BORDERRIGHTWIDTH BORDERRADIUS "
     "BORDERTOPLEFTRADIUS BORDERTOPRIGHTRADIUS BORDERBOTTOMLEFTRADIUS BORDERBOTTOMRIGHTRADIUS "
     "CELLWIDTH CELLHEIGHT OUTPUTWIDTH OUTPUTHEIGHT WIDTH HEIGHT CELLSPACING BORDERSPACING "
     "VBORDERSPACING CELLPADDING PADDING FRAMEBORDERWIDTH FRAMESPACING CONTENTSIZE BODYSIZE MARGIN "
     "MARGINTOP MARGINRIGHT MARGINBOTTOM MARGINLEFT LEFTMARGIN RIGHTMARGIN TOPMARGIN BOTTOMMARGIN "
     "PADDINGLEFT PADDINGTOP PADDINGBOTTOM PADDINGRIGHT FONT_SIZE FONTSIZE OVERHANGFACTOR "
     "FILLRULEWIDTH INDENT TEXTINDENT TRANSPARENCY LINESTYLE MARKERSIZE OFFSET THRESHOLD "
     "LINETHICKNESS FONTINDEX WIDOWS ORPHANS OUTLINEWIDTH"),
    ("text", "text_value",
     "PRETEXT POSTTEXT PREHTML POSTHTML PAGEBREAKHTML HTMLCONTENTTYPE CONTENT CONTENTTYPE "
     "HTMLDOCTYPE DOCTYPE FLYOVER HTMLCLASS CLASS HTMLID HTMLSTYLE CSSTEXT CSSSTYLE TAGATTR URL "
     "HREFTARGET DESCRIPTION GRADIENT_DIRECTION GRADIENTDIRECTION IMAGESTYLE MARKERSYMBOL "
     "TICKDISPLAY DISPLAYOPTS CONNECT CAPSTYLE LISTSTYLEMARKER KPISKIN DATASKIN FILLPATTERN "
     "ATTRPRIORITY GRADIENTTRANSFORM BACKGROUNDATTACHMENT"),
    ("image", "image_value", "PREIMAGE POSTIMAGE BACKGROUNDIMAGE IMAGE LISTSTYLEIMAGE"),
    ("font", "font_value", "FONT"),
    ("face", "face_value", "FONT_FACE FONTFAMILY"),
    ("weight", "weight_value", "FONT_WEIGHT FONTWEIGHT"),
    ("fstyle", "fstyle_value", "FONT_STYLE FONTSTYLE"),
    ("fwidth", "fwidth_value", "FONT_WIDTH FONTWIDTH"),
    ("just", "just_value", "JUST TEXTALIGN"),
    ("vjust", "vjust_value", "VJUST VERTICALALIGN"),
    ("position", "position_value", "CONTENTPOSITION"),
    ("switch", "switch_value",
     "LISTENTRYANCHOR FRAMEBORDER LISTENTRYDBLSPACE ASIS NOBREAKSPACE WATERMARK DROPSHADOW MINOR "
     "ABSTRACT"),
    ("switch_auto", "switch_auto_value", "CONTENTSCROLLBAR BODYSCROLLBAR PROTECTSPECIALCHARS"),
    ("frame", "frame_value", "FRAME"),
    ("rules", "rules_value", "RULES"),
    ("bullet", "bullet_value", "BULLET LISTSTYLETYPE"),
    ("borderstyle", "borderstyle_value",
     "BORDERSTYLE BORDERTOPSTYLE BORDERBOTTOMSTYLE BORDERLEFTSTYLE BORDERRIGHTSTYLE"),
    ("outlinestyle", "outlinestyle_value", "OUTLINESTYLE"),
    ("collapse", "collapse_value", "BORDERCOLLAPSE"),
    ("whitespace", "whitespace_value", "WHITESPACE"),
    ("decoration", "decoration_value", "TEXT_DECORATION TEXTDECORATION"),
    ("repeat", "repeat_value", "BACKGROUNDREPEAT"),
    ("overflow", "overflow_value", "OVERFLOW OVERFLOWX OVERFLOWY"),
    ("display", "display_value", "DISPLAY"),
    ("cursor", "cursor_value", "CURSOR"),
    ("textjustify", "textjustify_value", "TEXTJUSTIFY"),
    ("bgposition", "bgposition_value", "BACKGROUNDPOSITION"),
]

# Groups whose value is one keyword of a set, kept as unquoted text.
BORDER_STYLES = "DOTTED DASHED SOLID DOUBLE GROOVE RIDGE INSET OUTSET HIDDEN NONE"
KEYWORD_SETS = {
    "frame": "VOID ABOVE BELOW HSIDES LHS RHS VSIDES BOX",
    "rules": "GROUPS GROUP ROWS COLS ALL NONE",
    "borderstyle": BORDER_STYLES,
    "outlinestyle": BORDER_STYLES,
    "collapse": "COLLAPSE SEPARATE NONE",
    "whitespace": "PRE NOWRAP PRE_WRAP PRE_LINE NONE",
    "decoration": "UNDERLINE OVERLINE LINE_THROUGH BLINK NONE",
    "repeat": "REPEAT REPEAT_X REPEAT_Y NO_REPEAT",
    "overflow": "VISIBLE HIDDEN SCROLL AUTO NO_DISPLAY NO_CONTENT",
    "display": "NONE INLINE BLOCK INLINE_BLOCK LIST_ITEM MARKER COMPACT RUN_IN TABLE "
               "TABLE_HEADER_GROUP TABLE_FOOTER_GROUP INLINE_TABLE TABLE_CAPTION TABLE_CELL "
               "TABLE_ROW TABLE_ROW_GROUP TABLE_COLUMN TABLE_COLUMN_GROUP",
    "cursor": "AUTO CROSSHAIR DEFAULT POINTER MOVE E_RESIZE NE_RESIZE NW_RESIZE N_RESIZE "
              "SE_RESIZE SW_RESIZE S_RESIZE W_RESIZE TEXT WAIT PROGRESS HELP",
    "textjustify": "INTER_WORD INTER_CHARACTER",
    "bgposition": "TOP_LEFT LEFT_TOP TOP TOP_CENTER CENTER_TOP RIGHT_TOP TOP_RIGHT LEFT "
                  "LEFT_CENTER CENTER_LEFT CENTER CENTER_CENTER RIGHT RIGHT_CENTER CENTER_RIGHT "
                  "BOTTOM_LEFT LEFT_BOTTOM BOTTOM BOTTOM_CENTER CENTER_BOTTOM BOTTOM_RIGHT "
                  "RIGHT_BOTTOM",
}

MARKERS = (
    "BOX CHECK CIRCLE DIAMOND DISC HYPHEN SQUARE ARMENIAN CJK_IDEOGRAPHIC ETHIOPIC_NUMERIC "
    "GEORGIAN HEBREW JAPANESE_FORMAL JAPANESE_INFORMAL LOWER_ARMENIAN LOWER_ROMAN "
    "SIMP_CHINESE_FORMAL SIMP_CHINESE_INFORMAL SYRIAC TAMIL TRAD_CHINESE_FORMAL "
    "TRAD_CHINESE_INFORMAL UPPER_ARMENIAN UPPER_ROMAN ARABIC_INDIC BINARY BENGALI CAMBODIAN "
    "DECIMAL DECIMAL_LEADING_ZERO DEVANAGARI GUJARATI GURMUKHI KANNADA KHMER LAO "
    "LOWER_HEXADECIMAL MALAYALAM MONGOLIAN MYANMAR OCTAL ORIYA PERSIAN TELUGU TIBETAN THAI "
    "UPPER_HEXADECIMAL URDU AFAR AMHARIC AMHARIC_ABEGEDE CJK_EARTHLY_BRANCH CJK_HEAVENLY_STEM "
    "ETHIOPIC ETHIOPIC_ABEGEDE ETHIOPIC_ABEGEDE_AM_ET ETHIOPIC_ABEGEDE_GEZ ETHIOPIC_ABEGEDE_TI_ER "
    "ETHIOPIC_ABEGEDE_TI_ET ETHIOPIC_HALEHAME_AA_ER ETHIOPIC_HALEHAME_AA_ET "
    "ETHIOPIC_HALEHAME_AM_ET ETHIOPIC_HALEHAME_GEZ ETHIOPIC_HALEHAME_OM_ET "
    "ETHIOPIC_HALEHAME_SID_ET ETHIOPIC_HALEHAME_SO_ET ETHIOPIC_HALEHAME_TI_ER "
    "ETHIOPIC_HALEHAME_TI_ET ETHIOPIC_HALEHAME_TIG HANGUL HANGUL_CONSONANT HIRAGANA "
    "HIRAGANA_IROHA KATAKANA KATAKANA_IROHA LOWER_ALPHA LOWER_GREEK LOWER_NORWEGIAN LOWER_LATIN "
    "OROMO SIDAMA SOMALI TIGRE TIGRINYA_ER TIGRINYA_ER_ABEGEDE TIGRINYA_ET TIGRINYA_ET_ABEGEDE "
    "UPPER_ALPHA UPPER_GREEK UPPER_NORWEGIAN UPPER_LATIN ASTERISKS FOOTNOTES CIRCLED_DECIMAL "
    "CIRCLED_LOWER_LATIN CIRCLED_UPPER_LATIN DOTTED_DECIMAL DOUBLE_CIRCLED_DECIMAL "
    "FILLED_CIRCLED_DECIMAL PARENTHESISED_DECIMAL PARENTHESISED_LOWER_LATIN").split()
assert len(MARKERS) == 101

DEVICE_COLOURS = (
    "DMBLACK DMSBLACK DMBLUE DMSBLUE DMBROWN DMSBROWN DMCYAN DMSCYAN DMGRAY DMSGRAY DMGREEN "
    "DMSGREEN DMMAGENT DMSMAGENTA DMORANGE DMSORANGE DMPINK DMSPINK DMRED DMSRED DMWHITE "
    "DMSWHITE DMYELLOW DMSYELLOW").split()
SYSTEM_COLOURS = "SYSBACK SYSSECB SYSFORE".split()
SCHEME_COLOURS = ("LIGHT1 LIGHT2 DARK1 DARK2 ACCENT1 ACCENT2 ACCENT3 ACCENT4 ACCENT5 ACCENT6 "
                  "HYPERLINK FOLLOWED_HYPERLINK").split()
SCHEME_FONTS = "BODY_FONT HEADING_FONT".split()
WEIGHTS = [("EXTRA_LIGHT", 1), ("LIGHT", 2), ("DEMI_LIGHT", 3), ("MEDIUM", 0), ("DEMI_BOLD", 4),
           ("BOLD", 5), ("EXTRA_BOLD", 6)]
FONT_STYLES = [("ROMAN", 0), ("ITALIC", 1), ("SLANT", 2)]
FONT_WIDTHS = [("NORMAL", 0), ("EXTRA_COMPRESSED", 1), ("COMPRESSED", 2), ("NARROW", 3),
               ("WIDE", 4), ("EXPANDED", 5)]
UNITS = [("PT", 1), ("IN", 2), ("CM", 3), ("PX", 4), ('"%"', 5), ("PCT", 5), ("MM", 6),
         ("SPX", 7), ("EX", 8), ("EM", 9), ("PC", 10)]
JUST_WORDS = "L LEFT R RIGHT C CENTER D DEC J JUSTIFY".split()
VJUST_WORDS = "T TOP B BOTTOM M MIDDLE C CENTER".split()
POSITION_WORDS = "L LEFT R RIGHT T TOP B BOTTOM".split()
SWITCH_WORDS = "ON YES TRUE _ON_ _YES_ OFF NO FALSE _OFF_ _NO_".split()
UNDEFINE_WORDS = "_UNDEFINE_ _UNDEF_ _UND_".split()
REFERENCE_FUNCTIONS = "SYMGET EXPRESSION DYNAMIC RESOLVE REGISTRY".split()

# Keywords written with a trailing "$" in the token lists.
DOLLAR = set(
    "BACKGROUND FOREGROUND FONT_FACE FONT_SIZE FONT_STYLE FONT_WEIGHT FONT_WIDTH FONTINDEX "
    "CELLWIDTH CELLHEIGHT OUTPUTWIDTH OUTPUTHEIGHT LEFTMARGIN RIGHTMARGIN TOPMARGIN BOTTOMMARGIN "
    "INDENT IMAGE HTMLCLASS HTMLCONTENTTYPE HTMLDOCTYPE TEXT_DECORATION GRADIENT_DIRECTION BULLET "
    "GROUP DEC SPX REGISTRY PRIVATE REPLACE".split()) | set(DEVICE_COLOURS) | set(SYSTEM_COLOURS)
DOLLAR |= set(MARKERS[7:])  # the list markers that are no plain words elsewhere

# Statement keywords that only the statement grammar has.
STATEMENT_ONLY = ['"/"', "CONTEXT", "EDIT", "END", "FROM", "IMPORT", "LIGHT_ON_DARK", "NOTES",
                  "PARENT", "PRIVATE", "REPLACE", "SCHEME", "STYLE"]


def tok(word):
    if word.startswith('"'):
        return word
    return word + "$" if word in DOLLAR else word


def alternatives(items):
    return "\n  | ".join(items)


def rules(statement):
    r = []
    add = r.append
    attributes = [w for _, _, ws in GROUPS for w in ws.split()]
    # Settings.
    setting = []
    for name, value, _ in GROUPS:
        setting.append('<29 3 1> %s_attribute "=" mark %s <29 4>' % (name, value))
    if statement:
        setting.append('<29 3 2> qs "=" mark any_value <29 4>')
    add("setting_list : setting setting_list | ;")
    add("setting\n  : " + alternatives(setting) + "\n  ;")
    add('mark : <21> "!" | <21> "@" | <21> "|" | ;')
    for name, _, words in GROUPS:
        add("%s_attribute : %s ;" % (name, " | ".join(tok(w) for w in words.split())))
    # Value forms shared by the groups.
    add("value_base\n  : <13> undefine_word\n  | <20> fmt\n"
        '  | <14> reference_function "(" <15 1> qs ")"\n  ;')
    add('named_reference : <14> namex "(" <15 1> reference_argument ")" ;')
    add("reference_argument : qs | attribute_word ;")
    add("attribute_word\n  : " + alternatives([tok(w) for w in attributes]) + "\n  ;")
    add("undefine_word : %s ;" % " | ".join(UNDEFINE_WORDS))
    add("reference_function : %s ;" % " | ".join(tok(w) for w in REFERENCE_FUNCTIONS))
    add("number : int | nbr ;")
    add("unit : %s | ;" % " | ".join("<19 %d> %s" % (n, tok(u)) for u, n in UNITS))
    # Colours.
    add("colour_value\n  : value_base\n  | <18 1> device_colour\n  | <16 1> scheme_colour <16 3>\n"
        "  | <14> namex colour_more\n  ;")
    add('colour_more : <14> namex colour_more | "(" <15 1> reference_argument ")" | <16 2> ;')
    add("device_colour : %s ;" % " | ".join(tok(w) for w in DEVICE_COLOURS + SYSTEM_COLOURS))
    add("scheme_colour : %s ;" % " | ".join(SCHEME_COLOURS))
    add("scheme_font : %s ;" % " | ".join(SCHEME_FONTS))
    # Lengths, texts, images, fonts.
    add('length : <22 1> number unit | <22 2> "*" ;')
    add("length_value : value_base | named_reference | length ;")
    add("text_value : value_base | named_reference | <17> qs ;")
    add("image_value : value_base | <17> qs | <17> compound | <14> namex name_tail ;")
    add('name_tail : "(" <15 1> reference_argument ")" | <17 999> ;')
    add("face_value : value_base | <17> qs | <14> namex name_tail ;")
    add("font_value\n  : value_base\n  | named_reference\n"
        "  | <28 1> scheme_font <28 2> <28 3>\n  | font_list\n  ;")
    add('font_list : "(" font_face font_rest ")" <28 3> ;')
    add("font_face : <28 1> qs | <28 1> namex | ;")
    add('font_rest : "," font_size font_words_part | ;')
    add('font_size : length | ;')
    add('font_words_part : "," font_words | ;')
    add("font_words : font_word font_words | ;")
    add("font_word\n  : " + alternatives(
        ["<25 %d> %s" % (c, w) for w, c in WEIGHTS] + ["<26 %d> %s" % (c, w) for w, c in FONT_STYLES]
        + ["<27 %d> %s" % (c, w) for w, c in FONT_WIDTHS]) + "\n  ;")
    for name, op, table in (("weight", 25, WEIGHTS), ("fstyle", 26, FONT_STYLES),
                            ("fwidth", 27, FONT_WIDTHS)):
        add("%s_value : value_base | named_reference | <%d 999> %s_word ;" % (name, op, name))
        add("%s_word : %s ;" % (name, " | ".join("<%d %d> %s" % (op, c, w) for w, c in table)))
    # Justifications and switches.
    for name, words in (("just", JUST_WORDS), ("vjust", VJUST_WORDS),
                        ("position", POSITION_WORDS)):
        add("%s_value : value_base | named_reference | <23> %s_word ;" % (name, name))
        add("%s_word : %s ;" % (name, " | ".join(tok(w) for w in words)))
    add("switch_value : value_base | named_reference | <24> switch_word | <24> int ;")
    add("switch_auto_value : value_base | named_reference | <24> switch_word | <24> int "
        "| <24> AUTO ;")
    add("switch_word : %s ;" % " | ".join(SWITCH_WORDS))
    # Keyword sets kept as text.
    for name, words in KEYWORD_SETS.items():
        add("%s_value : value_base | named_reference | <17> %s_word ;" % (name, name))
        add("%s_word : %s ;" % (name, " | ".join(tok(w) for w in words.split())))
    add("bullet_value : value_base | named_reference | <17> qs | <17> NONE | <17> marker_word ;")
    add("marker_word\n  : " + alternatives([tok(w) for w in MARKERS]) + "\n  ;")
    if statement:
        # A setting of an attribute given by its quoted name takes any value form.
        add("any_value\n  : " + alternatives([
            "value_base", "<17> qs", "<17> compound", "length", "font_list",
            "<28 1> scheme_font <28 2> <28 3>", "<18 1> device_colour",
            "<16 1> scheme_colour <16 3>", "<14> namex colour_more", "<24> switch_word",
            "<24> AUTO", "<23> any_justification"]) + "\n  ;")
        words = []
        for w in JUST_WORDS + VJUST_WORDS + POSITION_WORDS:
            if w not in words:
                words.append(w)
        add("any_justification : %s ;" % " | ".join(tok(w) for w in words))
        add("scheme_settings : scheme_setting scheme_settings | ;")
        add('scheme_setting\n  : <29 3 3> scheme_colour "=" mark colour_value <29 4>\n'
            '  | <29 3 3> scheme_font "=" mark font_value <29 4>\n  ;')
    return r


def tokens_of(text):
    found = set(re.findall(r'"[^"]+"|\b[A-Z_][A-Z0-9_]*\$?', text))
    classes = {"endjb", "namex", "qs", "int", "nbr", "compound", "fmt"}
    return sorted(t for t in found if t not in classes)


def actions_of(text):
    seen = []
    for a in re.findall(r"<([0-9 ]+)>", text):
        parts = [int(x) for x in a.split()]
        if parts[0] >= 13 and a not in seen:
            seen.append(a)
    seen.sort(key=lambda a: [int(x) for x in a.split()])
    return seen


STATEMENT_HEAD = """\
definition : <2> statement <3> terminator ;
terminator : ";" | endjb ;

statement
  : <29 6 0> STYLE style_names element_tail
  | <29 6 0> REPLACE$ style_names element_tail
  | <29 6 1> CLASS style_names element_tail
  | <29 6 2> CONTEXT context_names element_tail
  | EDIT <29 0 1> namex element_tail
  | <29 6 3> SCHEME <29 0 0> qs "/" scheme_settings <29 5>
  | IMPORT <30 1> import_source media <30 2>
  | <4 1> PARENT "=" <4 2 8> parent_name
  | <4 1> LIGHT_ON_DARK <4 2 5 1> switch_tail
  | <4 1> PRIVATE$ <4 2 5 1> switch_tail
  | NOTES <7 1> qs
  | <11> END
  |
  ;

style_names : <29 0 0> namex more_style_names ;
more_style_names : "," <29 0 0> namex more_style_names | ;
context_names : <29 0 0> qs more_context_names ;
more_context_names : "," <29 0 0> qs more_context_names | ;
element_tail : from_part text_part settings_part <29 5> ;
from_part : FROM <29 2> namex | ;
text_part : <29 1> qs | ;
settings_part : "/" setting_list | ;
import_source : qs | namex ;
media : <30 0> medium media | "," <30 0> medium media | ;
medium : namex | qs ;
parent_name : namex | compound ;
switch_tail : "=" flag_value | ;
flag_value
  : <4 2 5> switch_word
  | <4 2 5> int
  | <4 2 1 0> namex
  | <4 2 1 98> undefine_word
  ;
"""

ATTRIBUTE_HEAD = """\
# The list ends at the terminator, which the classifier turns into the end.
list : <2> setting_list <3> endjb ;
"""


def write(path, comment, name, builder, generator, head, body, extra_tokens):
    text = head + "\n" + "\n".join(body) + "\n"
    tokens = sorted(set(tokens_of(text)) | set(extra_tokens))
    lines = []
    line = " "
    for t in tokens:
        if len(line) + len(t) + 1 > 98:
            lines.append(line)
            line = " "
        line += " " + t
    lines.append(line)
    acts = actions_of(text)
    act_lines = []
    line = " "
    for a in acts:
        if len(line) + len(a) + 3 > 98:
            act_lines.append(line)
            line = " "
        line += " <" + a + ">"
    act_lines.append(line)
    out = comment + "grammar %s\nbuilder %s\ngenerator %d\n\ntokens\n%s\n\nactions\n%s\n\nrules\n\n%s" % (
        name, builder, generator, "\n".join(lines), "\n".join(act_lines), text)
    with open(os.path.join(ROOT, path), "w") as f:
        f.write(out)
    return len(tokens)


COMMENT = """\
# Written by tools/stylegrammar/style_grammars.py: change that file, not this.
# %s
# Actions 13 to 30 are the style template's own (template_style.cpp); the
# element statements, settings and values are built by them, PARENT,
# LIGHT_ON_DARK, PRIVATE, NOTES and END by the base actions.
"""

# Keywords both grammars list although no rule of one takes them: the
# attribute list keeps the statement grammar's words as its tokens.
n1 = write("template/compile/style.grammar",
           COMMENT % "The style definition language: style, class, context, scheme and edit\n"
           "# statements with their attribute settings, IMPORT and the base statements.",
           "style", "template_style_grammar", 219, STATEMENT_HEAD, rules(True), [])
statement_tokens = tokens_of(open(os.path.join(ROOT, "template/compile/style.grammar")).read()
                             .split("\nrules\n")[0].split("\ntokens\n")[1].split("\nactions\n")[0])
attribute_extra = [t for t in statement_tokens if t.rstrip("$") not in
                   [s.strip('"').rstrip("$") for s in STATEMENT_ONLY] and t != '"/"']
n2 = write("template/compile/style_attribute.grammar",
           COMMENT % "A bracketed attribute list: settings up to the terminator (1825).",
           "style_attribute", "template_style_attribute_grammar", 177, ATTRIBUTE_HEAD,
           rules(False), attribute_extra)
print("tokens (with the 19 classes and $$$):", n1 + 19 + 1, n2 + 19 + 1)
