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
  MVAR doc_title = 'Tables';

  DEFINE EVENT doc;
    start:
      put '<!DOCTYPE html>' NL;
      put '<html>' NL;
      put '<head>' NL;
      put '<meta charset="utf-8">' NL;
      put '<title>' doc_title '</title>' NL /if exists(doc_title);
      put '<title>' TITLE '</title>' NL /if ^exists(doc_title);
      put '</head>' NL;
      put '<body>' NL;
      ndent;
    finish:
      xdent;
      put '</body>' NL;
      put '</html>' NL;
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
