/* An HTML5 report: titles, bylines, one table per by-group with
   right-aligned numbers, footnotes and, at the end, a table of contents
   whose links lead to the tables. Every output (a table, a graph) stands
   in a <div class="output"> of its own; graphs come as PNG or SVG images. Every value goes through the character
   map, so <, > and & in data and labels come out as entities. */
DEFINE TAGSET tagsets.html;
  NOTES 'An HTML5 report of tables.';
  MAP = '<>&"';
  MAPSUB = '/&lt;/&gt;/&amp;/&quot;/';
  INDENT = 0;
  OUTPUT_TYPE = 'html';
  IMAGE_FORMATS = 'png,svg';
  BODY_MIMETYPE = 'text/html';
  DEFAULT_EVENT = 'ignore';
  EMBEDDED_STYLESHEET = NO;
  /* A graph that a client control or applet draws is written by a graph
     document of its own (the graph tagset's object and parameters) into
     this page's body. */
  HIERARCHICAL_DATA = YES;
  MVAR report_title = 'Report';

  DEFINE EVENT doc;
    start:
      put '<!DOCTYPE html>' NL;
      put '<html lang="en">' NL;
    finish:
      put '</html>' NL;
  END;

  DEFINE EVENT doc_head;
    start:
      put '<head>' NL;
      put '<meta charset="utf-8">' NL;
    finish:
      put '<style>' NL;
      put 'body {font-family: sans-serif}' NL;
      put 'table.table {border-collapse: collapse; margin: 0.5em 0}' NL;
      put 'th, td {border: 1px solid #999; padding: 0.2em 0.5em}' NL;
      put 'td.num {text-align: right}' NL;
      put 'p.systemtitle {font-weight: bold; text-align: center}' NL;
      put 'p.systemfooter {font-style: italic; text-align: center}' NL;
      put 'div.graph-border {display: inline-block; border: 1px solid}' NL;
      put '</style>' NL;
      put '</head>' NL;
  END;

  DEFINE EVENT doc_title;
    put '<title>' VALUE '</title>' NL /if exists(VALUE);
    put '<title>' report_title '</title>' NL /if ^exists(VALUE);
  END;

  /* The body ends with the contents kept in the stream "toc". */
  DEFINE EVENT doc_body;
    start:
      put '<body>' NL;
    finish:
      do /if exists($toc_entries);
        put '<nav class="contents">' NL;
        put '<h2>Contents</h2>' NL;
        put '<ul>' NL;
        putstream toc;
        put '</ul>' NL;
        put '</nav>' NL;
      done;
      put '</body>' NL;
  END;

  /* Titles, footnotes, procedure titles, bylines and notes. */
  DEFINE EVENT system_title;
    put '<p class="systemtitle">' VALUE '</p>' NL;
  END;

  DEFINE EVENT system_footer;
    put '<p class="systemfooter">' VALUE '</p>' NL;
  END;

  DEFINE EVENT proc_title;
    put '<p class="proctitle">' VALUE '</p>' NL;
  END;

  DEFINE EVENT byline;
    put '<p class="byline">' VALUE '</p>' NL;
  END;

  DEFINE EVENT note_banner;
    put '<p class="note"><strong>' VALUE '</strong></p>' NL;
  END;

  DEFINE EVENT note;
    put '<p class="note">' VALUE '</p>' NL;
  END;

  DEFINE EVENT warning_banner;
    put '<p class="warning"><strong>' VALUE '</strong></p>' NL;
  END;

  DEFINE EVENT warning;
    put '<p class="warning">' VALUE '</p>' NL;
  END;

  DEFINE EVENT error_banner;
    put '<p class="error"><strong>' VALUE '</strong></p>' NL;
  END;

  DEFINE EVENT error;
    put '<p class="error">' VALUE '</p>' NL;
  END;

  DEFINE EVENT pagebreak;
    put '<hr class="pagebreak">' NL;
  END;

  /* Each output object: a table, a graph. */
  DEFINE EVENT output;
    start:
      put '<div class="output">' NL;
    finish:
      put '</div>' NL;
  END;

  /* The anchor of the next table: it becomes the table's id. */
  DEFINE EVENT anchor;
    set $anchor NAME;
  END;

  /* Contents entries: a by-group's label, and a link per output to its
     table, kept until the body ends. */
  DEFINE EVENT branch;
    start:
      set $branch LABEL;
  END;

  DEFINE EVENT leaf;
    start:
      open toc;
      put '<li><a href="#' ANCHOR '">';
      put $branch ': ' /if exists($branch);
      put LABEL '</a></li>' NL;
      close;
      set $toc_entries 'yes';
  END;

  /* Tables: a head of header cells, a body of data cells; numbers are
     right-aligned, a missing number prints nothing. */
  DEFINE EVENT table;
    start:
      put '<table class="table"';
      put ' id="' $anchor '"' /if exists($anchor);
      put '>' NL;
      unset $anchor;
    finish:
      put '</table>' NL;
  END;

  DEFINE EVENT table_head;
    start:
      put '<thead>' NL;
    finish:
      put '</thead>' NL;
  END;

  DEFINE EVENT table_body;
    start:
      put '<tbody>' NL;
    finish:
      put '</tbody>' NL;
  END;

  DEFINE EVENT table_foot;
    start:
      put '<tfoot>' NL;
    finish:
      put '</tfoot>' NL;
  END;

  DEFINE EVENT row;
    start:
      put '<tr>';
    finish:
      put '</tr>' NL;
  END;

  DEFINE EVENT header;
    start:
      put '<th scope="col"';
      put ' colspan="' COLSPAN '"' /if COLSPAN > 1;
      put '>';
      put VALUE;
    finish:
      put '</th>';
  END;

  DEFINE EVENT data;
    start:
      put '<td';
      put ' class="num"' /if cmp(TYPE, 'double');
      put ' colspan="' COLSPAN '"' /if COLSPAN > 1;
      put '>';
      put VALUE /if ^exists(MISSING);
    finish:
      put '</td>';
  END;

  /* Graphs as images: a block around the image (framed when the graph
     asks for a border), the image at its size in whole pixels with the
     map it uses, and the map: one area per bar, point or slice. The map
     files of images arrive as finished markup (put_value, raw). */
  DEFINE EVENT align_output;
    start:
      put '<div class="graph">' NL;
    finish:
      put '</div>' NL;
  END;

  DEFINE EVENT graph_border;
    start:
      put '<div class="graph-border">' NL;
    finish:
      put '</div>' NL;
  END;

  DEFINE EVENT image;
    put '<img src="' URL '"';
    put ' width="' int(substr(OUTPUTWIDTH, 1, index(OUTPUTWIDTH, 'px') - 1)) '"' /if exists(OUTPUTWIDTH);
    put ' height="' int(substr(OUTPUTHEIGHT, 1, index(OUTPUTHEIGHT, 'px') - 1)) '"' /if exists(OUTPUTHEIGHT);
    put ' alt="' ALT '"';
    put ' usemap="#' strip(NAME) '"' /if exists(NAME);
    put '>' NL;
  END;

  DEFINE EVENT map;
    start:
      put '<map name="' strip(NAME) '">' NL;
    finish:
      put '</map>' NL;
  END;

  DEFINE EVENT map_area;
    start:
      put '<area shape="' SHAPE '"';
      put ' href="' HREF '"' /if exists(HREF);
      put ' alt="' TITLE '"' /if exists(TITLE);
      put ' alt=""' /if ^exists(TITLE);
      put ' coords="';
      set $coords '';
    finish:
      put $coords '">' NL;
  END;

  DEFINE EVENT map_coordinate;
    set $coords cat($coords, ',') /if ^cmp($coords, '');
    set $coords cat($coords, int(COORDINATE));
  END;

  /* Text written as it is (a stream's contents are not mapped). */
  DEFINE EVENT put_value;
    set $$raw_value VALUE;
    putstream raw_value;
  END;

  DEFINE EVENT put_value_cr;
    set $$raw_value VALUE;
    putstream raw_value;
    put NL;
  END;

  /* Batch listings: each block of lines in a <pre>. */
  DEFINE EVENT verbatim;
    start:
      put '<pre class="batch">';
    finish:
      put '</pre>' NL;
  END;

  DEFINE EVENT verbatim_text;
    put VALUE NL;
  END;
END;
