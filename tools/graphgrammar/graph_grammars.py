#!/usr/bin/env python3
"""Writes the grammar files of the graph template classes from one
description of their property statements:

    graph/templates/grammars/graph_<name>.grammar

Every grammar holds the base template statements; the graph root, chart
base, bar chart, axis, legend, legend value and chart data role add their
property statements (flags, integers, numbers, dimensions with unit words,
enumeration words, names, quoted texts, settings in parentheses and the
question-mark keywords), each behind the attribute-start action. The token
lists come out in byte order and their counts are checked against the
figures the classes fix. Run it after changing this file and commit the
outputs:

    python3 tools/graphgrammar/graph_grammars.py

The attribute a property or a setting sets is named in host/parse/ids.def
(PROPERTY for a property, PROPERTY.SETTING for a setting inside its
parentheses).
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BASE_TOKENS = ['","','"/"','";"','"="','AS','B','BOTTOM','C','CELLSTYLE','CENTER','CONTENTS','CONTENTS_LABEL','D','DECIMAL','DEF','DEFINE','DYNAMIC','EDIT','END','FALSE','FORMAT','INTO','J','JUST','JUSTIFY','L','LEFT','M','MACROVAR','MIDDLE','MVAR','NMACROVAR','NMVAR','NO','NOLIST','NOTES','OFF','ON','PARENT','PRIVATE$','R','RIGHT','SAVE','STYLE','T','TOP','TRANSLATE','TREE$','TRUE','VJUST','YES','"["','_NO_','_OFF_','_ON_','_UNDEFINE_','_UNDEF_','_UND_','_YES_','__NODEFINE$','"{"']
COMMON_RULES = '''
# DEFINE [class keyword [name]] [/ NOLIST], or DEFINE name.
define_word : DEFINE | DEF ;
define_tail : <9 2> define_kind define_name define_nolist | <9 1> define_named define_nolist | define_nolist ;
define_name : <9 1> define_named | ;
define_named : namex | qs | vliteral ;
define_nolist : "/" NOLIST <9 4> | ;

# EDIT name [[SAVE] AS name]
edit_target : namex | compound ;
edit_as : save_word AS <10 2> namex | ;
save_word : SAVE | ;

translate_more : <12 1 1> "," <12 2> INTO <12 3 2> translate_more | ;
cellstyle_more : <12 1 2> "," AS cell_element <12 3 1> cellstyle_more | ;
cell_element : <12 4> element_word | ;
element_word : namex | compound | fmt ;

clauses : clause clauses | ;

base_clause
  : <4 1> CONTENTS_LABEL "=" text_value
  | <4 1> FORMAT "=" format_value
  | <4 1> JUST "=" just_value
  | <4 1> VJUST "=" vjust_value
  | <4 1> CONTENTS <4 2 5 1> switch_tail
  | <4 1> PRIVATE$ <4 2 5 1> switch_tail
  | <4 1> PARENT "=" <4 2 8> parent_name
  | <4 1> STYLE "=" style_value
  | <6 1> TREE$
  ;

text_value : <4 2 3 0> qs | variable | undefine ;
format_value : <4 2 4> format_word | variable | undefine ;
just_value : <4 2 3 1> just_word | variable | undefine ;
vjust_value : <4 2 3 1> vjust_word | variable | undefine ;
variable : <4 2 1> namex ;
undefine : <4 2 1 99> undefine_word ;
undefine_word : _UNDEFINE_ | _UNDEF_ | _UND_ ;
format_word : nbr | int | fmt ;
just_word : R | RIGHT | L | LEFT | D | DECIMAL | C | CENTER | J | JUSTIFY ;
vjust_word : T | TOP | B | BOTTOM | C | CENTER | M | MIDDLE ;

switch_tail : "=" switch_value | ;
switch_value
  : <4 2 5> switch_word
  | <4 2 5> int
  | <4 2 1 0> namex
  | <4 2 1 98> undefine_word
  ;
switch_word : ON | YES | TRUE | _ON_ | _YES_ | OFF | NO | FALSE | _OFF_ | _NO_ ;

parent_name : namex | compound ;

style_value
  : <4 2 14> style_element style_block_option
  | style_block
  | <4 2 1 99> undefine_word
  ;
style_element : fmt | compound | namex ;
style_block_option : style_block | ;
style_block : <5 1> "[" <5 2> | <5 1> "{" <5 2> ;

dynamic_items : dynamic_item dynamic_items | ;
dynamic_item : <8 1 1> namex dynamic_value label ;
dynamic_value : "=" <8 1 5> dynamic_word | ;
dynamic_word : qs | nbr | int | namex ;

mvar_keyword : MVAR | MACROVAR ;
mvar_items : mvar_item mvar_items | ;
mvar_item : <8 1 2> namex mvar_value label ;
mvar_value : "=" <8 1 5> qs | ;

nmvar_keyword : NMVAR | NMACROVAR ;
nmvar_items : nmvar_item nmvar_items | ;
nmvar_item : <8 1 3> namex nmvar_value label ;
nmvar_value : "=" <8 1 5> number_word | ;
number_word : nbr | int ;

label : <8 1 4> qs | ;
'''
def statement(translate=True):
    t = '''
definition : <2> statement <3> terminator ;
terminator : ";" | endjb ;

statement
  : clause clauses
  | DYNAMIC dynamic_item dynamic_items
  | mvar_keyword mvar_item mvar_items
  | nmvar_keyword nmvar_item nmvar_items
  | NOTES <7 1> qs
  | <9 0> define_word define_tail <9 3>
  | EDIT <10 1> edit_target edit_as <10 3>
'''
    if translate:
        t += '  | <12 0 1> <12 1 1> TRANSLATE <12 2> INTO <12 3 2> translate_more\n'
    t += '''  | <12 0 2> <12 1 2> CELLSTYLE AS cell_element <12 3 1> cellstyle_more
  | <11> END
  |
  ;
'''
    return t
def tokname(t):
    return t[1:-1] if t.startswith('"') else t
def token_lines(toks):
    """The tokens without repeats in byte order, and the lines that list them."""
    seen = {}
    for t in toks: seen[tokname(t)] = t
    toks = sorted(seen.values(), key=lambda t: tokname(t).encode())
    lines = []; line = ' '
    for t in toks:
        if len(line) + len(t) + 1 > 78:
            lines.append(line); line = ' '
        line += ' ' + t
    lines.append(line)
    return toks, lines

def write(name, builder, comment, kinds, extra_tokens=(), clause_rules='clause : base_clause ;\n', translate=True, expect=None, actions=''):
    toks = list(BASE_TOKENS)
    if not translate:
        toks = [t for t in toks if t not in ('TRANSLATE','INTO')]
    if kinds:
        toks = [t for t in toks if t != '__NODEFINE$']
        toks += list(kinds)
    toks += list(extra_tokens)
    toks, lines = token_lines(toks)
    kind_rule = 'define_kind : ' + ' | '.join(kinds if kinds else ['__NODEFINE$']) + ' ;\n'
    rules = COMMON_RULES if translate else COMMON_RULES.replace("translate_more : <12 1 1> \",\" <12 2> INTO <12 3 2> translate_more | ;\n", "")
    src = '# ' + comment + '\n# Written by tools/graphgrammar/graph_grammars.py: change that file, not this one.\ngrammar ' + name + '\nbuilder ' + builder + '\ngenerator 1\n\ntokens\n' + '\n'.join(lines) + '\n\n' + actions + 'rules\n' + statement(translate) + '\n' + kind_rule + clause_rules + rules
    open(name + '.grammar', 'w').write(src)
    n = len(toks) + 20
    if expect is not None and n != expect:
        sys.exit('%s: %d tokens, expected %d' % (name, n, expect))
    return n


UNITS = ['Default','Inches','Millimeter','Percent','Pixels','Points']
BORDER = ['None','DropShadow','BlockShadow','In3D','Out3D','EtchedIn','EtchedOut','Line']
FITTING = ['Angle','Clip','Extend','Stagger','Thin','Wrap']
POSWORDS = ['Default','North','South','East','West','NorthWest','NorthEast','SouthEast','SouthWest','Center']
THICK = ['None','Thinnest','Thin','Regular','Thick','Thickest']
Q4, Q5, Q15 = '????', '?????', '???????????????'

def E(*w): return ('enum', list(w))
FLAG=('flag',); INT=('int',); NUM=('num',); DIM=('dim',); TEXT=('text',); NAME=('name',); BOOL=('bool',); FLAGV=('flagv',)
def Q(t): return ('q', t)
def S(kind): return ('set', kind)

SETTINGS = {
 'background': [('BackColor',INT),('ForeColor',INT),('File',TEXT),('Height',DIM),('ImageFillStyle',E('Fit','Center','Tile')),('Opaque',FLAGV),('Style',Q(Q15)),('Width',DIM),('X',DIM),('Y',DIM)],
 'line': [('Color',INT),('Style',INT),('Thickness',DIM),('ThicknessStyle',E(*THICK)),('Visible',FLAGV)],
 'text': [('Angle',INT),('BackColor',INT),('ExtrusionDepth',INT),('ForeColor',INT),('Font',TEXT),('Format',Q(Q4)),('Justification',E('Right','Center','Left','Default')),('Opaque',FLAGV),('Orientation',E('Regular','Hotel')),('Spacing',NUM),('Value',TEXT),('Visible',FLAGV)],
 'barline': [('Color',INT),('Style',INT),('Thickness',DIM),('ThicknessStyle',E(*THICK)),('Visible',BOOL)],
 'barfill': [('BackColor',INT),('ForeColor',INT),('File',TEXT),('Height',DIM),('ImageFillStyle',E('Fit','Center','Tile')),('Opaque',BOOL),('Style',Q(Q15)),('Width',DIM),('X',DIM),('Y',DIM)],
}

def props(pairs):
    out=[]
    for names, kind in pairs:
        for n in names: out.append((n, kind))
    return out

ROOT_PROPS = props([
 (["UserMode","UIDead","Annotation Editing","AnnotationToolBarVisible","AutoLayout","AxisVisible","ChartEditing","DataEditing","DataSelectionHandles","FontToolBarVisible","HoldDisplay","LayoutEditing","MenuVisible","OneLegend","OnlyGraphVisible","PropertyEditing","StatisticTableSpaceReserved","StatusBarVisible","StyleToolBarVisible","TransparentBackground","WallsVisible"], FLAG),
 (["Annotations Visible","ChartVisible","DataSelectionHighlights","Dimension3D","Enabled","Events","LegendSpaceReserved","LegendVisible","Lighting"], FLAG),
 (["DrillDown"], FLAG),
 (["Appearance","BorderStyle","PrinterDPI","PrinterLineWidth","PrinterOrientation","ReadyState","WallThickness"], INT),
 (["BackColor","ForeColor"], INT),
 (["Background","WallBackground"], S('background')),
 (["ChartBorder"], S('line')),
 (["ChartBorderStyle"], E(*BORDER)),
 (["Caption","ColorScheme","Data","Font"], TEXT),
 (["ChartHeight","ChartWidth","ChartX","ChartY","Height","Width","PrinterWidth","PrinterX","PrinterY"], DIM),
 (["PrinterHeight"], E('Vertical','Horizontal')),
 (["DataSelection"], E('None','Single','Multiple','Extended')),
 (["LightingIntensity","LightingX","LightingY","LightingZ","RotationX","RotationY","RotationZ"], NUM),
 (["Projection"], E('Orthographic','Perspective')),
])
AXIS = props([
 (["BackGround"], S('background')),
 (["BaseLineValue","LogarithmBase","Minumum","Maximum"], NUM),
 (["BracketGroupValues","DefaultPosition","IncludeWeekends","LogarithmicPowerVisible","ReverseAxis","TicksBeginAtZero","Visible"], FLAG),
 (["Border"], E(*BORDER)),
 (["BorderStyle","Grid","Line","MajorTick","MinorTick"], S('line')),
 (["Dates"], Q(Q4)),
 (["GridAppearance"], E('None','MajorOnly','MinorOnly','MajorAndMinor')),
 (["GroupSpacing","LabelOffset","TickOffsets","TickSpacing"], DIM),
 (["Label","MajorLabel","MinorLabel"], S('text')),
 (["LabelFitting","MajorLabelFitting","MinorLabelFitting"], E(*FITTING)),
 (["LabelOrientation"], E('Vertical','Horizontal')),
 (["MajorTickAppearance","MinorTIckAppearance"], E('Inside','Crossed','Outside')),
 (["MajorTickCount","MinorTickCount"], INT),
 (["TimeDateFormat"], Q(Q5)),
 (["Type"], E('Standard','Logarithm','NaturalLogarithm','PiLogarithm','PartialLogarithm')),
])
LEGEND = props([
 (["AutoAlign","Opaque","Outside","Visible"], FLAG),
 (["Background"], S('background')),
 (["Border"], E(*BORDER)),
 (["BorderStyle"], S('line')),
 (["Height","Width","X","Y","Z"], DIM),
 (["Title","ValuesText"], S('text')),
 (["TitleJustify"], E('Right','Center','Left','Default')),
 (["Margin","ValuesOrientationNum"], INT),
 (["Position","ValuesPosition"], E(*POSWORDS)),
 (["ValuesFit"], E(*FITTING)),
 (["ValuesOrientation"], E('Vertical','Horizontal')),
])
LEGENDVALUE = props([
 (["X","Y","Height","Width","SymbolSize"], DIM),
 (["Visible"], FLAG),
 (["Text"], S('text')),
 (["Position"], E(*POSWORDS)),
 (["Symbol"], ('tail', Q4)),
 (["Fit"], E(*FITTING)),
])
BAR = props([
 (["BarConnectLine","BarOutline"], S('barline')),
 (["BarDepth","BarWidth"], DIM),
 (["BarShape"], E('Block','Cylinders','Hexagon','Prism')),
 (["BarFill","BarStyleThresholdFill","ErrorBarFill"], S('barfill')),
 (["BarStyleThresholdValue","ErrorBarConfidenceLimits","ErrorBarStandardDeviation"], NUM),
 (["CalculatePctByCategory","ErrorBarsVisible","Histogram","IncludeZeroHeightBars"], FLAG),
 (["DataLabelPlacement"], E('None','BestFit','InsideOutside','Inside','Outside')),
 (["ErrorBarShape"], E('Square','I','T','Hourglass')),
 (["Orientation"], E('Vertical','Horizontal')),
])
ROLE = props([
 (["Categorization"], E('BestFit','Continuous','Discrete','Interval','IntervalRange','Median','NumberOfLevels','Percentage')),
 (["EnableOthers"], FLAG),
 (["Role"], E('Category','Series','Group','SubGroup','Width','Color','Size','Shape','Response','X','Y','Z')),
 (["SortOrder"], E('None','Ascending','Descending')),
 (["Statistic"], E('NoStatistic','Sum','Mean','Frequency','Cumulative Frequency','Percentage','Cumulative Percentage')),
 (["Variable"], NAME),
])
CHART = props([(["ChartData"], NAME), (["ID"], INT), (["Position"], INT)])

BASE_UPPER = {tokname(t).upper(): t for t in BASE_TOKENS}

def tok(word, tokens):
    """The rule symbol for a keyword, and add it to the token list."""
    tokens.add(word)
    b = BASE_UPPER.get(word.upper())
    if b is not None: return b
    return '"' + word + '"'


def build(props_list, kinds, translate=True):
    tokens = set(); rules = []; enums = {}; settings_used = {}
    alts = []
    def value_rule(kind, owner):
        k = kind[0]
        if k == 'flag':
            tokens.add('='); return '<4 2 5 1> flag_tail'
        if k == 'bool': return '"=" bool_value'
        if k == 'flagv': return '"=" flag_value'
        if k == 'int': return '"=" <4 2 2 0> int'
        if k == 'num': return '"=" number_value'
        if k == 'dim':
            for u in UNITS: tokens.add(u)
            return '"=" <4 2 15> dim_number unit units'
        if k == 'text': return '"=" <4 2 3 0> qs'
        if k == 'name': return '"=" <4 2 7> namex'
        if k == 'enum':
            key = tuple(kind[1])
            if key not in enums:
                enums[key] = 'enum_%d' % (len(enums) + 1)
                rules.append(enums[key] + ' : ' + ' | '.join(tok(w, tokens) for w in key) + ' ;')
            return '"=" <4 2 7> ' + enums[key]
        if k == 'q': return '"=" <4 2 7> ' + tok(kind[1], tokens)
        if k == 'tail': return '<4 2 17> ' + tok(kind[1], tokens)
        if k == 'set':
            sk = kind[1]
            tokens.add('('); tokens.add(')')
            rn = 'setting_' + sk
            if sk not in settings_used:
                settings_used[sk] = True
                sub = []
                for sname, skind in SETTINGS[sk]:
                    sub.append('<4 3> ' + tok(sname, tokens) + ' ' + value_rule(skind, sname))
                rules.append(rn + '\n  : ' + '\n  | '.join(sub) + '\n  ;')
            return '"=" "(" ' + rn + ' ")"'
        raise Exception(k)
    for name, kind in props_list:
        alts.append('<4 1> ' + tok(name, tokens) + ' ' + value_rule(kind, name))
    clause = 'clause\n  : base_clause\n  | ' + '\n  | '.join(alts) + '\n  ;\n' if alts else 'clause : base_clause ;\n'
    used = ' '.join(alts + rules)
    extra = ''
    if 'flag_tail' in used: extra += 'flag_tail : "=" flag_value | ;\n'
    if 'flag_value' in used or 'flag_tail' in used: extra += 'flag_value : <4 2 5> switch_word | <4 2 5> int ;\n'
    if 'bool_value' in used: extra += 'bool_value : <4 2 5> switch_word ;\n'
    if 'number_value' in used: extra += 'number_value : <4 2 2 1> nbr | <4 2 2 1> int | <4 2 2 1> missing ;\n'
    if 'dim_number' in used:
        extra += 'dim_number : nbr | int ;\nunits : unit units | ;\nunit : <4 2 16> unit_word ;\n'
        extra += 'unit_word : ' + ' | '.join(tok(u, set()) for u in UNITS) + ' ;\n'
    body = clause + '\n'.join(rules) + '\n' + extra
    return tokens, body

def emit(name, builder, comment, plist, kinds, expect, translate=True):
    tokens, body = build(plist, kinds, translate)
    extra_tokens = []
    for t in tokens:
        extra_tokens.append(t if t.startswith('"') else ('"' + t + '"' if (not t.replace('$','').replace('_','').isalnum() or ' ' in t) else t))
    used = body
    acts = [a for a in ('<4 2 15>', '<4 2 16>', '<4 2 17>', '<4 3>') if a in used]
    actions = 'actions ' + ' '.join(acts) + '\n' if acts else ''
    n = write(name, builder, comment, kinds, extra_tokens=extra_tokens, clause_rules=body, translate=translate, expect=expect, actions=actions)


# The statistical graph: plot statements, not property statements. Its own
# actions are the marks of the statistical graph class, in mark order:
# statement keyword, new chart data, finish the roles, role name, role
# expression, plain role value, inset chart data, inset value, title, object
# paths start, end and each, inset option, labels option. Options stand
# behind the attribute start (the class gives each keyword its attribute)
# and set plain string values or integers.
STATGRAPH_DROPPED = {'DEFINE','DEF','EDIT','CELLSTYLE','TRANSLATE','INTO','AS','SAVE','NOLIST',
                     'MVAR','MACROVAR','NMVAR','NMACROVAR','DYNAMIC',',','__NODEFINE$'}
STATGRAPH_WORDS = '''ACFPLOT LINEPLOT SCATTERPLOT VECTORPLOT HISTOGRAM STEPPLOT SURFACE CONTOUR
 OVERLAY INSET GTITLE OBJECTPATH X Y Z CLASS SLOPE YINTERCEPT LSTYLE CNEEDLES SMOOTH CLINE
 LABELS SYMSHAPE SYMCOLOR SYMSIZE NEEDLESIZE JOIN LEVELS AXES WALLS GRID TOPCOLOR BOTTOMCOLOR
 BORDER POSITION SOLID BAND GRADIENT LINE AREA BLOCK ABOVE BELOW NONE NORTH NORTHEAST NORTHWEST
 EAST WEST SOUTHEAST SOUTHWEST SOUTH "(" ")"'''.split()
STATGRAPH_ACTIONS = 'actions <13> <14 0> <14 1> <14 2> <15> <14 3> <16 0> <16 1> <17> <18 0> <18 1> <18 2> <19> <20>\n'
STATGRAPH_RULES = '''
definition : <2> statement <3> terminator ;
terminator : ";" | endjb ;

statement
  : clause clauses
  | NOTES <7 1> qs
  | <11> END
  | <13> ACFPLOT roles_one acf_options
  | plot
  | OVERLAY plot
  | <13> HISTOGRAM roles_one
  | <13> CONTOUR roles contour_options
  | <13> INSET inset_values inset_options
  | <13> GTITLE <17> qs
  | <13> OBJECTPATH <18 0> object_path object_paths <18 1>
  |
  ;
plot
  : <13> LINEPLOT line_roles line_options
  | <13> SCATTERPLOT roles scatter_options
  | <13> VECTORPLOT roles vector_options
  | <13> STEPPLOT roles step_options
  | <13> SURFACE roles surface_options
  ;

# Roles: NAME = value or NAME = ( expression ). The expression's action
# reads it to its closing parenthesis and leaves that one to the grammar.
roles : <14 0> role_list <14 1> ;
roles_one : <14 0> role role_list <14 1> ;
role_list : role role_list | ;
role : <14 2> role_name "=" role_value ;
role_name : X | Y | Z | CLASS ;
line_roles : <14 0> line_role_list <14 1> ;
line_role_list : line_role line_role_list | ;
line_role : <14 2> line_role_name "=" role_value ;
line_role_name : X | Y | Z | CLASS | SLOPE | YINTERCEPT ;
role_value : <14 3> plain_value | "(" <15> expression_rest ;
plain_value : namex | qs | int | nbr ;
expression_rest : ")" | namex ")" ;

inset_values : <16 0> inset_value_list ;
inset_value_list : <16 1> plain_value inset_value_list | ;

object_paths : object_path object_paths | ;
object_path : <18 2> path_word ;
path_word : compound | namex ;

# Options after "/".
acf_options : "/" acf_option acf_option_list | ;
acf_option_list : acf_option acf_option_list | ;
acf_option : <4 1> LSTYLE "=" int_value | <4 1> CNEEDLES "=" name_value | inset_option ;

line_options : "/" line_option line_option_list | ;
line_option_list : line_option line_option_list | ;
line_option
  : <4 1> LSTYLE "=" int_value | <4 1> SMOOTH "=" int_value | <4 1> CLINE "=" name_value
  | inset_option | labels_option
  ;

scatter_options : "/" scatter_option scatter_option_list | ;
scatter_option_list : scatter_option scatter_option_list | ;
scatter_option
  : <4 1> SYMSHAPE "=" name_value | <4 1> SYMCOLOR "=" name_value
  | <4 1> SYMSIZE "=" size_value | <4 1> NEEDLESIZE "=" int_value
  | <4 1> CNEEDLES "=" name_value | labels_option | inset_option
  ;

vector_options : "/" vector_option vector_option_list | ;
vector_option_list : vector_option vector_option_list | ;
vector_option
  : <4 1> LSTYLE "=" int_value | <4 1> CLINE "=" name_value | inset_option | labels_option ;

step_options : "/" step_option step_option_list | ;
step_option_list : step_option step_option_list | ;
step_option
  : <4 1> LSTYLE "=" int_value | <4 1> CLINE "=" name_value | inset_option
  | <4 1> JUSTIFY "=" <4 2 9> justify_word | <4 1> JOIN "=" <4 2 9> on_off
  ;

surface_options : "/" surface_option surface_option_list | ;
surface_option_list : surface_option surface_option_list | ;
surface_option
  : <4 1> STYLE "=" <4 2 9> surface_style | <4 1> CONTOUR "=" <4 2 9> above_below
  | <4 1> LEVELS "=" int_value | <4 1> AXES "=" <4 2 9> on_off
  | <4 1> WALLS "=" <4 2 9> on_off | <4 1> GRID "=" <4 2 9> on_off
  | <4 1> TOPCOLOR "=" name_value | <4 1> BOTTOMCOLOR "=" name_value
  ;

contour_options : "/" contour_option contour_option_list | ;
contour_option_list : contour_option contour_option_list | ;
contour_option : <4 1> STYLE "=" <4 2 9> contour_style | <4 1> LEVELS "=" int_value ;

inset_options : "/" inset_statement_option inset_statement_option_list | ;
inset_statement_option_list : inset_statement_option inset_statement_option_list | ;
inset_statement_option
  : <4 1> BORDER "=" <4 2 9> border_word | <4 1> POSITION "=" <4 2 9> position_word ;

inset_option : INSET "=" <19> inset_option_value ;
inset_option_value : qs | YES ;
labels_option : LABELS "=" <20> plain_value ;

int_value : <4 2 2 0> int ;
size_value : <4 2 2 0> int | <4 2 2 0> nbr ;
name_value : <4 2 9> namex ;
justify_word : LEFT | CENTER | RIGHT ;
on_off : ON | OFF ;
surface_style : SOLID | BAND | GRADIENT ;
contour_style : LINE | AREA | BLOCK | SMOOTH ;
above_below : ABOVE | BELOW ;
border_word : NONE | LINE ;
position_word : NORTH | NORTHEAST | NORTHWEST | EAST | WEST | SOUTHEAST | SOUTHWEST | SOUTH ;
'''

def emit_statgraph(expect):
    toks = [t for t in BASE_TOKENS if tokname(t) not in STATGRAPH_DROPPED]
    toks, lines = token_lines(toks + STATGRAPH_WORDS)
    # The base statements: the clauses and their values, without DEFINE,
    # EDIT, TRANSLATE, CELLSTYLE and the declarations.
    start = COMMON_RULES.index('clauses :')
    end = COMMON_RULES.index('dynamic_items :')
    base = 'clause : base_clause ;\n' + COMMON_RULES[start:end]
    src = ('# The statistical graph: plot statements that build a graph tree.\n'
           '# Written by tools/graphgrammar/graph_grammars.py: change that file, not this one.\n'
           'grammar graph_statgraph\nbuilder template_statgraph_grammar\ngenerator 1\n\ntokens\n'
           + '\n'.join(lines) + '\n\n' + STATGRAPH_ACTIONS + 'rules\n' + STATGRAPH_RULES + '\n' + base)
    open('graph_statgraph.grammar', 'w').write(src)
    n = len(toks) + 20
    if n != expect:
        sys.exit('graph_statgraph: %d tokens, expected %d' % (n, expect))


def main():
    os.chdir(os.path.join(ROOT, "graph", "templates", "grammars"))
    emit('graph_bare','template_bare_grammar','The bare template grammar: the base statements alone. Walls, legend\n# entries, reference lines, patterns and symbols carry it.',[],[],81)
    emit('graph_chartdata','template_chartdata_grammar','Chart data: the bare grammar whose DEFINE takes CHARTDATAROLE.',[],['CHARTDATAROLE'],81)
    emit('graph_root','template_root_grammar','The graph root: the base statements without TRANSLATE, its property\n# statements, and DEFINE with the kinds of its children.',ROOT_PROPS,['BARCHART','CHARTDATA','LEGEND','AXIS','WALL'],192,translate=False)
    emit('graph_chart','template_chart_grammar','The chart base, which twelve chart kinds share: ChartData, ID, Position.',CHART,[],84)
    emit('graph_barchart','template_barchart_grammar','The bar chart: its property statements, without the chart base\'s.',BAR,[],144)
    emit('graph_axis','template_axis_grammar','The axis. "Minumum" and "MinorTIckAppearance" are spelt as stored\n# definitions spell them.',AXIS,[],185)
    emit('graph_legend','template_legend_grammar','The legend; its DEFINE takes LegendValue.',LEGEND,['LegendValue'],161)
    emit('graph_legendvalue','template_legendvalue_grammar','The legend value.',LEGENDVALUE,[],129)
    emit('graph_role','template_role_grammar','The chart data role.',ROLE,[],116)
    emit_statgraph(120)


if __name__ == "__main__":
    main()
