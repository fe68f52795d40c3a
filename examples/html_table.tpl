/* A tagset of our own: a plain HTML document holding tables. Text put
   with PUT goes through the character map, so <, > and & in values and
   labels come out as entities. */
DEFINE TAGSET tagsets.html_table;
  NOTES 'A plain HTML table document.';
  MAP = '<>&"';
  MAPSUB = '/&lt;/&gt;/&amp;/&quot;/';
  INDENT = 2;
  OUTPUT_TYPE = 'html';
  BODY_MIMETYPE = 'text/html';
  DEFAULT_EVENT = 'ignore';
  EMBEDDED_STYLESHEET = NO;
  MVAR report_title = 'Tables';

  /* A whole document (the document's start and end methods) fires
     initialize first, and doc_head and doc_body write the head and the
     body; a doc event fired on its own writes them itself. */
  DEFINE EVENT initialize;
    set $whole 'yes';
  END;

  DEFINE EVENT doc;
    start:
      put '<!DOCTYPE html>' NL;
      put '<html>' NL;
      do /if ^exists($whole);
        put '<head>' NL;
        put '<meta charset="utf-8">' NL;
        put '<title>' report_title '</title>' NL /if exists(report_title);
        put '<title>' TITLE '</title>' NL /if ^exists(report_title);
        put '</head>' NL;
        put '<body>' NL;
        ndent;
      done;
    finish:
      do /if ^exists($whole);
        xdent;
        put '</body>' NL;
      done;
      put '</html>' NL;
  END;

  DEFINE EVENT doc_head;
    start:
      put '<head>' NL;
      put '<meta charset="utf-8">' NL;
    finish:
      put '</head>' NL;
  END;

  DEFINE EVENT doc_title;
    put '<title>' VALUE '</title>' NL /if exists(VALUE);
    put '<title>' report_title '</title>' NL /if ^exists(VALUE);
  END;

  DEFINE EVENT stylesheet_link;
    put '<link rel="stylesheet" href="' HREF '">' NL /if exists(HREF);
  END;

  DEFINE EVENT code_link;
    put '<script src="' HREF '"></script>' NL /if exists(HREF);
  END;

  DEFINE EVENT doc_body;
    start:
      put '<body>' NL;
      ndent;
    finish:
      xdent;
      put '</body>' NL;
  END;

  /* Text: values, paragraphs, headings, line breaks, anchors and lists. */
  DEFINE EVENT put_value;
    put VALUE;
  END;

  DEFINE EVENT Paragraph;
    start:
      put '<p>' TEXT;
    finish:
      put '</p>' NL;
  END;

  DEFINE EVENT heading;
    start:
      put '<h2>' TEXT;
    finish:
      put '</h2>' NL;
  END;

  DEFINE EVENT breakline;
    put '<br>' NL;
  END;

  DEFINE EVENT anchor;
    put '<a id="' NAME '"></a>' NL;
  END;

  DEFINE EVENT list;
    start:
      put '<ul>' NL;
      ndent;
    finish:
      xdent;
      put '</ul>' NL;
  END;

  DEFINE EVENT list_entry;
    start:
      put '<li>';
      put '<a href="' HREF '">' TEXT '</a>' /if exists(HREF);
      put TEXT /if ^exists(HREF);
    finish:
      put '</li>' NL;
  END;

  /* An image map: its areas, their coordinates joined by commas. */
  DEFINE EVENT map;
    start:
      put '<map name="' NAME '">' NL;
      ndent;
    finish:
      xdent;
      put '</map>' NL;
  END;

  DEFINE EVENT map_area;
    start:
      put '<area shape="' SHAPE '"';
      put ' href="' HREF '"' /if exists(HREF);
      put ' alt="' VALUE '"';
      put ' coords="';
      unset $more;
    finish:
      put '">' NL;
  END;

  DEFINE EVENT map_coordinate;
    put ',' /if exists($more);
    put COORDINATE;
    set $more 'yes';
  END;

  /* An image: its file, its size (a length as the document fitted it), its
     description and the map it uses. */
  DEFINE EVENT image;
    put '<img src="' URL '"';
    put ' width="' OUTPUTWIDTH '"' /if exists(OUTPUTWIDTH);
    put ' height="' OUTPUTHEIGHT '"' /if exists(OUTPUTHEIGHT);
    put ' alt="' ALT '"';
    put ' usemap="#' NAME '"' /if exists(NAME);
    put '>' NL;
  END;

  /* A graph: a block of its own. */
  DEFINE EVENT output_object;
    start:
      put '<div class="graph">' NL;
    finish:
      put '</div>' NL;
  END;

  /* The contents file: a head, a title and the list of the body's parts. */
  DEFINE EVENT Contents;
    start:
      put '<!DOCTYPE html>' NL;
      put '<html>' NL;
    finish:
      put '</html>' NL;
  END;

  DEFINE EVENT contents_head;
    start:
      put '<head>' NL;
      put '<meta charset="utf-8">' NL;
    finish:
      put '</head>' NL;
  END;

  DEFINE EVENT content_title;
    put '<title>' VALUE '</title>' NL;
  END;

  DEFINE EVENT contents_stylesheet_link;
    put '<link rel="stylesheet" href="' HREF '">' NL /if exists(HREF);
  END;

  DEFINE EVENT contents_body;
    start:
      put '<body>' NL;
      ndent;
    finish:
      xdent;
      put '</body>' NL;
  END;

  DEFINE EVENT contents_title;
    put '<h1>' CONTENTS_TITLE '</h1>' NL /if exists(CONTENTS_TITLE);
  END;

  DEFINE EVENT contents_list;
    start:
      put '<ul>' NL;
      ndent;
    finish:
      xdent;
      put '</ul>' NL;
  END;

  /* The frame set: the contents beside the body. */
  DEFINE EVENT top_file;
    start:
      put '<!DOCTYPE html>' NL;
      put '<html>' NL;
    finish:
      put '</html>' NL;
  END;

  DEFINE EVENT top_head;
    start:
      put '<head>' NL;
      put '<meta charset="utf-8">' NL;
    finish:
      put '</head>' NL;
  END;

  DEFINE EVENT top_title;
    put '<title>' VALUE '</title>' NL;
  END;

  DEFINE EVENT top_code;
    start:
      put '<frameset cols="25%,75%">' NL /if cmp(COLCOUNT, '2');
      put '<frameset rows="25%,75%">' NL /if ^cmp(COLCOUNT, '2');
      ndent;
    finish:
      xdent;
      put '</frameset>' NL;
  END;

  DEFINE EVENT content_frame;
    put '<frame name="contents" src="' HREF '">' NL;
  END;

  DEFINE EVENT pages_frame;
    put '<frame name="pages" src="' HREF '">' NL /if exists(HREF);
  END;

  DEFINE EVENT body_frame;
    put '<frame name="body" src="' HREF '">' NL;
  END;

  DEFINE EVENT table;
    start:
      put '<table';
      put ' id="' ANCHOR '"' /if exists(ANCHOR);
      put '>' NL;
      put '<caption>' LABEL '</caption>' NL /if exists(LABEL);
      ndent;
    finish:
      xdent;
      put '</table>' NL;
  END;

  DEFINE EVENT row;
    start:
      put '<tr>' NL;
      ndent;
    finish:
      xdent;
      put '</tr>' NL;
  END;

  DEFINE EVENT header;
    start:
      put '<th';
      put ' colspan="' COLSPAN '"' /if COLSPAN > 1;
      put ' rowspan="' ROWSPAN '"' /if ROWSPAN > 1;
      put '>';
      put VALUE;
    finish:
      put '</th>' NL;
  END;

  DEFINE EVENT data;
    start:
      put '<td';
      put ' style="text-align: right"' /if cmp(TYPE, 'num');
      put ' colspan="' COLSPAN '"' /if COLSPAN > 1;
      put '>';
      put VALUE /if ^ cmp(VALUE, '.');
      set $cells 'seen';
    finish:
      put '</td>' NL;
  END;
END;
