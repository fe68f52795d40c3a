/* A trace of a document's events: each part of an event writes one line
   with the event's name, the part and the variables that matter to it.
   The goldens of qor events --generic compare these lines. */
DEFINE TAGSET tagsets.trace;
  OUTPUT_TYPE = 'txt';
  EMBEDDED_STYLESHEET = YES;
  BEGINWELLFORMED = '<';
  ENDWELLFORMED = '>';
  SPLIT = '|';

  DEFINE EVENT initialize;
    start:
      put 'initialize start';
      put NL;
    finish:
      put 'initialize finish';
      put NL;
  END;
  DEFINE EVENT common_attrs;
    start:
      put 'common_attrs start';
      put ' dest_file=' DEST_FILE /if exists(DEST_FILE);
      put NL;
    finish:
      put 'common_attrs finish';
      put ' dest_file=' DEST_FILE /if exists(DEST_FILE);
      put NL;
  END;
  DEFINE EVENT graph_var_init;
    start:
      put 'graph_var_init start';
      put NL;
    finish:
      put 'graph_var_init finish';
      put NL;
  END;
  DEFINE EVENT doc;
    start:
      put 'doc start';
      put ' contents_url=' CONTENTS_URL /if exists(CONTENTS_URL);
      put NL;
    finish:
      put 'doc finish';
      put ' contents_url=' CONTENTS_URL /if exists(CONTENTS_URL);
      put NL;
  END;
  DEFINE EVENT doc_head;
    start:
      put 'doc_head start';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
    finish:
      put 'doc_head finish';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT doc_meta;
    start:
      put 'doc_meta start';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
    finish:
      put 'doc_meta finish';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT auth_oper;
    start:
      put 'auth_oper start';
      put NL;
    finish:
      put 'auth_oper finish';
      put NL;
  END;
  DEFINE EVENT doc_title;
    start:
      put 'doc_title start';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
    finish:
      put 'doc_title finish';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT stylesheet_link;
    start:
      put 'stylesheet_link start';
      put ' href=' HREF /if exists(HREF);
      put NL;
    finish:
      put 'stylesheet_link finish';
      put ' href=' HREF /if exists(HREF);
      put NL;
  END;
  DEFINE EVENT code_link;
    start:
      put 'code_link start';
      put ' href=' HREF /if exists(HREF);
      put NL;
    finish:
      put 'code_link finish';
      put ' href=' HREF /if exists(HREF);
      put NL;
  END;
  DEFINE EVENT javascript;
    start:
      put 'javascript start';
      put NL;
    finish:
      put 'javascript finish';
      put NL;
  END;
  DEFINE EVENT startup_function;
    start:
      put 'startup_function start';
      put ' style=' STYLE /if exists(STYLE);
      put NL;
    finish:
      put 'startup_function finish';
      put ' style=' STYLE /if exists(STYLE);
      put NL;
  END;
  DEFINE EVENT shutdown_function;
    start:
      put 'shutdown_function start';
      put ' style=' STYLE /if exists(STYLE);
      put NL;
    finish:
      put 'shutdown_function finish';
      put ' style=' STYLE /if exists(STYLE);
      put NL;
  END;
  DEFINE EVENT windowload;
    start:
      put 'windowload start';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
    finish:
      put 'windowload finish';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT doc_body;
    start:
      put 'doc_body start';
      put ' style=' STYLE /if exists(STYLE);
      put ' contents_url=' CONTENTS_URL /if exists(CONTENTS_URL);
      put NL;
    finish:
      put 'doc_body finish';
      put ' style=' STYLE /if exists(STYLE);
      put ' contents_url=' CONTENTS_URL /if exists(CONTENTS_URL);
      put NL;
  END;
  DEFINE EVENT no_top;
    start:
      put 'no_top start';
      put NL;
    finish:
      put 'no_top finish';
      put NL;
  END;
  DEFINE EVENT no_bottom;
    start:
      put 'no_bottom start';
      put NL;
    finish:
      put 'no_bottom finish';
      put NL;
  END;
  DEFINE EVENT dynamic;
    start:
      put 'dynamic start';
      put NL;
    finish:
      put 'dynamic finish';
      put NL;
  END;
  DEFINE EVENT embedded_stylesheet;
    start:
      put 'embedded_stylesheet start';
      put NL;
    finish:
      put 'embedded_stylesheet finish';
      put NL;
  END;
  DEFINE EVENT styles;
    start:
      put 'styles start';
      put NL;
    finish:
      put 'styles finish';
      put NL;
  END;
  DEFINE EVENT shortstyles;
    start:
      put 'shortstyles start';
      put NL;
    finish:
      put 'shortstyles finish';
      put NL;
  END;
  DEFINE EVENT style_class;
    start:
      put 'style_class start';
      put ' style=' STYLE /if exists(STYLE);
      put NL;
    finish:
      put 'style_class finish';
      put ' style=' STYLE /if exists(STYLE);
      put NL;
  END;
  DEFINE EVENT style_inline;
    start:
      put 'style_inline start';
      put ' style=' STYLE /if exists(STYLE);
      put NL;
    finish:
      put 'style_inline finish';
      put ' style=' STYLE /if exists(STYLE);
      put NL;
  END;
  DEFINE EVENT top_file;
    start:
      put 'top_file start';
      put NL;
    finish:
      put 'top_file finish';
      put NL;
  END;
  DEFINE EVENT top_head;
    start:
      put 'top_head start';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
    finish:
      put 'top_head finish';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT top_meta;
    start:
      put 'top_meta start';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
    finish:
      put 'top_meta finish';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT top_title;
    start:
      put 'top_title start';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
    finish:
      put 'top_title finish';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT top_code;
    start:
      put 'top_code start';
      put ' colcount=' COLCOUNT /if exists(COLCOUNT);
      put ' type=' TYPE /if exists(TYPE);
      put ' pages_name=' PAGES_NAME /if exists(PAGES_NAME);
      put ' body_name=' BODY_NAME /if exists(BODY_NAME);
      put ' contents_name=' CONTENTS_NAME /if exists(CONTENTS_NAME);
      put NL;
    finish:
      put 'top_code finish';
      put ' colcount=' COLCOUNT /if exists(COLCOUNT);
      put ' type=' TYPE /if exists(TYPE);
      put ' pages_name=' PAGES_NAME /if exists(PAGES_NAME);
      put ' body_name=' BODY_NAME /if exists(BODY_NAME);
      put ' contents_name=' CONTENTS_NAME /if exists(CONTENTS_NAME);
      put NL;
  END;
  DEFINE EVENT body_frame;
    start:
      put 'body_frame start';
      put ' href=' HREF /if exists(HREF);
      put ' pages_name=' PAGES_NAME /if exists(PAGES_NAME);
      put NL;
    finish:
      put 'body_frame finish';
      put ' href=' HREF /if exists(HREF);
      put ' pages_name=' PAGES_NAME /if exists(PAGES_NAME);
      put NL;
  END;
  DEFINE EVENT content_frame;
    start:
      put 'content_frame start';
      put ' href=' HREF /if exists(HREF);
      put ' contents_name=' CONTENTS_NAME /if exists(CONTENTS_NAME);
      put NL;
    finish:
      put 'content_frame finish';
      put ' href=' HREF /if exists(HREF);
      put ' contents_name=' CONTENTS_NAME /if exists(CONTENTS_NAME);
      put NL;
  END;
  DEFINE EVENT pages_frame;
    start:
      put 'pages_frame start';
      put ' href=' HREF /if exists(HREF);
      put ' pages_name=' PAGES_NAME /if exists(PAGES_NAME);
      put ' contents_name=' CONTENTS_NAME /if exists(CONTENTS_NAME);
      put NL;
    finish:
      put 'pages_frame finish';
      put ' href=' HREF /if exists(HREF);
      put ' pages_name=' PAGES_NAME /if exists(PAGES_NAME);
      put ' contents_name=' CONTENTS_NAME /if exists(CONTENTS_NAME);
      put NL;
  END;
  DEFINE EVENT Contents;
    start:
      put 'Contents start';
      put NL;
    finish:
      put 'Contents finish';
      put NL;
  END;
  DEFINE EVENT contents_head;
    start:
      put 'contents_head start';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
    finish:
      put 'contents_head finish';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT content_title;
    start:
      put 'content_title start';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
    finish:
      put 'content_title finish';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT contents_auth_oper;
    start:
      put 'contents_auth_oper start';
      put NL;
    finish:
      put 'contents_auth_oper finish';
      put NL;
  END;
  DEFINE EVENT contents_stylesheet_link;
    start:
      put 'contents_stylesheet_link start';
      put ' href=' HREF /if exists(HREF);
      put NL;
    finish:
      put 'contents_stylesheet_link finish';
      put ' href=' HREF /if exists(HREF);
      put NL;
  END;
  DEFINE EVENT contents_body;
    start:
      put 'contents_body start';
      put ' style=' STYLE /if exists(STYLE);
      put NL;
    finish:
      put 'contents_body finish';
      put ' style=' STYLE /if exists(STYLE);
      put NL;
  END;
  DEFINE EVENT contents_title;
    start:
      put 'contents_title start';
      put ' style=' STYLE /if exists(STYLE);
      put NL;
    finish:
      put 'contents_title finish';
      put ' style=' STYLE /if exists(STYLE);
      put NL;
  END;
  DEFINE EVENT contents_list;
    start:
      put 'contents_list start';
      put ' style=' STYLE /if exists(STYLE);
      put NL;
    finish:
      put 'contents_list finish';
      put ' style=' STYLE /if exists(STYLE);
      put NL;
  END;
  DEFINE EVENT code_file;
    start:
      put 'code_file start';
      put NL;
    finish:
      put 'code_file finish';
      put NL;
  END;
  DEFINE EVENT code_head;
    start:
      put 'code_head start';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
    finish:
      put 'code_head finish';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT code_meta;
    start:
      put 'code_meta start';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
    finish:
      put 'code_meta finish';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT code_auth_oper;
    start:
      put 'code_auth_oper start';
      put NL;
    finish:
      put 'code_auth_oper finish';
      put NL;
  END;
  DEFINE EVENT code_title;
    start:
      put 'code_title start';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
    finish:
      put 'code_title finish';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT code_stylesheet_link;
    start:
      put 'code_stylesheet_link start';
      put ' href=' HREF /if exists(HREF);
      put NL;
    finish:
      put 'code_stylesheet_link finish';
      put ' href=' HREF /if exists(HREF);
      put NL;
  END;
  DEFINE EVENT code_body;
    start:
      put 'code_body start';
      put NL;
    finish:
      put 'code_body finish';
      put NL;
  END;
  DEFINE EVENT data_file;
    start:
      put 'data_file start';
      put NL;
    finish:
      put 'data_file finish';
      put NL;
  END;
  DEFINE EVENT data_head;
    start:
      put 'data_head start';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
    finish:
      put 'data_head finish';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT data_meta;
    start:
      put 'data_meta start';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
    finish:
      put 'data_meta finish';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT data_auth_oper;
    start:
      put 'data_auth_oper start';
      put NL;
    finish:
      put 'data_auth_oper finish';
      put NL;
  END;
  DEFINE EVENT data_title;
    start:
      put 'data_title start';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
    finish:
      put 'data_title finish';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT data_stylesheet_link;
    start:
      put 'data_stylesheet_link start';
      put ' href=' HREF /if exists(HREF);
      put NL;
    finish:
      put 'data_stylesheet_link finish';
      put ' href=' HREF /if exists(HREF);
      put NL;
  END;
  DEFINE EVENT data_body;
    start:
      put 'data_body start';
      put NL;
    finish:
      put 'data_body finish';
      put NL;
  END;
  DEFINE EVENT stylesheet;
    start:
      put 'stylesheet start';
      put ' stylesheet_url=' STYLESHEET_URL /if exists(STYLESHEET_URL);
      put NL;
    finish:
      put 'stylesheet finish';
      put ' stylesheet_url=' STYLESHEET_URL /if exists(STYLESHEET_URL);
      put NL;
  END;
  DEFINE EVENT put_value;
    start:
      put 'put_value start';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
    finish:
      put 'put_value finish';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT put_value_cr;
    start:
      put 'put_value_cr start';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
    finish:
      put 'put_value_cr finish';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT breakline;
    start:
      put 'breakline start';
      put NL;
    finish:
      put 'breakline finish';
      put NL;
  END;
  DEFINE EVENT anchor;
    start:
      put 'anchor start';
      put ' name=' NAME /if exists(NAME);
      put NL;
    finish:
      put 'anchor finish';
      put ' name=' NAME /if exists(NAME);
      put NL;
  END;
  DEFINE EVENT line;
    start:
      put 'line start';
      put NL;
    finish:
      put 'line finish';
      put NL;
  END;
  DEFINE EVENT list;
    start:
      put 'list start';
      put ' style=' STYLE /if exists(STYLE);
      put NL;
    finish:
      put 'list finish';
      put ' style=' STYLE /if exists(STYLE);
      put NL;
  END;
  DEFINE EVENT list_entry;
    start:
      put 'list_entry start';
      put ' text=' TEXT /if exists(TEXT);
      put NL;
    finish:
      put 'list_entry finish';
      put ' text=' TEXT /if exists(TEXT);
      put NL;
  END;
  DEFINE EVENT map;
    start:
      put 'map start';
      put NL;
    finish:
      put 'map finish';
      put NL;
  END;
  DEFINE EVENT map_area;
    start:
      put 'map_area start';
      put ' shape=' SHAPE /if exists(SHAPE);
      put ' href=' HREF /if exists(HREF);
      put ' target=' TARGET /if exists(TARGET);
      put ' value=' VALUE /if exists(VALUE);
      put NL;
    finish:
      put 'map_area finish';
      put ' shape=' SHAPE /if exists(SHAPE);
      put ' href=' HREF /if exists(HREF);
      put ' target=' TARGET /if exists(TARGET);
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT map_coordinate;
    start:
      put 'map_coordinate start';
      put ' coordinate=' COORDINATE /if exists(COORDINATE);
      put NL;
    finish:
      put 'map_coordinate finish';
      put ' coordinate=' COORDINATE /if exists(COORDINATE);
      put NL;
  END;
  DEFINE EVENT Paragraph;
    start:
      put 'Paragraph start';
      put ' text=' TEXT /if exists(TEXT);
      put NL;
    finish:
      put 'Paragraph finish';
      put ' text=' TEXT /if exists(TEXT);
      put NL;
  END;
  DEFINE EVENT heading;
    start:
      put 'heading start';
      put ' text=' TEXT /if exists(TEXT);
      put NL;
    finish:
      put 'heading finish';
      put ' text=' TEXT /if exists(TEXT);
      put NL;
  END;
  DEFINE EVENT verbatim;
    start:
      put 'verbatim start';
      put NL;
    finish:
      put 'verbatim finish';
      put NL;
  END;
  DEFINE EVENT center;
    start:
      put 'center start';
      put NL;
    finish:
      put 'center finish';
      put NL;
  END;
  DEFINE EVENT graph_fillin_block;
    start:
      put 'graph_fillin_block start';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
    finish:
      put 'graph_fillin_block finish';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT graph_onload;
    start:
      put 'graph_onload start';
      put NL;
    finish:
      put 'graph_onload finish';
      put NL;
  END;
  DEFINE EVENT association;
    start:
      put 'association start';
      put ' output_name=' OUTPUT_NAME /if exists(OUTPUT_NAME);
      put ' output_label=' OUTPUT_LABEL /if exists(OUTPUT_LABEL);
      put NL;
    finish:
      put 'association finish';
      put ' output_name=' OUTPUT_NAME /if exists(OUTPUT_NAME);
      put ' output_label=' OUTPUT_LABEL /if exists(OUTPUT_LABEL);
      put NL;
  END;
  DEFINE EVENT format;
    start:
      put 'format start';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
    finish:
      put 'format finish';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT title_format_section;
    start:
      put 'title_format_section start';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
    finish:
      put 'title_format_section finish';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT table;
    start:
      put 'table start';
      put NL;
    finish:
      put 'table finish';
      put NL;
  END;
  DEFINE EVENT colspecs;
    start:
      put 'colspecs start';
      put NL;
    finish:
      put 'colspecs finish';
      put NL;
  END;
  DEFINE EVENT colspec_entry;
    start:
      put 'colspec_entry start';
      put NL;
    finish:
      put 'colspec_entry finish';
      put NL;
  END;
  DEFINE EVENT table_body;
    start:
      put 'table_body start';
      put NL;
    finish:
      put 'table_body finish';
      put NL;
  END;
  DEFINE EVENT row;
    start:
      put 'row start';
      put NL;
    finish:
      put 'row finish';
      put NL;
  END;
  DEFINE EVENT data;
    start:
      put 'data start';
      put ' anchor=' ANCHOR /if exists(ANCHOR);
      put ' text=' TEXT /if exists(TEXT);
      put ' value=' VALUE /if exists(VALUE);
      put NL;
    finish:
      put 'data finish';
      put ' anchor=' ANCHOR /if exists(ANCHOR);
      put ' text=' TEXT /if exists(TEXT);
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT data_note;
    start:
      put 'data_note start';
      put ' colspan=' COLSPAN /if exists(COLSPAN);
      put NL;
    finish:
      put 'data_note finish';
      put ' colspan=' COLSPAN /if exists(COLSPAN);
      put NL;
  END;
  DEFINE EVENT image;
    start:
      put 'image start';
      put ' url=' URL /if exists(URL);
      put ' name=' NAME /if exists(NAME);
      put ' image_type=' IMAGE_TYPE /if exists(IMAGE_TYPE);
      put ' alt=' ALT /if exists(ALT);
      put ' basename=' BASENAME /if exists(BASENAME);
      put ' nobase=' NOBASE /if exists(NOBASE);
      put ' ref_id=' REF_ID /if exists(REF_ID);
      put ' style=' STYLE /if exists(STYLE);
      put ' width=' OUTPUTWIDTH /if exists(OUTPUTWIDTH);
      put ' height=' OUTPUTHEIGHT /if exists(OUTPUTHEIGHT);
      put ' border=' BORDERWIDTH /if exists(BORDERWIDTH);
      put ' bordercolor=' BORDERCOLOR /if exists(BORDERCOLOR);
      put ' flyover=' FLYOVER /if exists(FLYOVER);
      put NL;
  END;
  DEFINE EVENT video;
    start:
      put 'video start';
      put ' style=' STYLE /if exists(STYLE);
      put ' basename=' BASENAME /if exists(BASENAME);
      put ' alt=' ALT /if exists(ALT);
      put ' width=' OUTPUTWIDTH /if exists(OUTPUTWIDTH);
      put ' height=' OUTPUTHEIGHT /if exists(OUTPUTHEIGHT);
      put NL;
    finish:
      put 'video finish';
      put NL;
  END;
  DEFINE EVENT video_file;
    start:
      put 'video_file start';
      put ' url=' URL /if exists(URL);
      put ' type=' TYPE /if exists(TYPE);
      put NL;
  END;
  DEFINE EVENT audio;
    start:
      put 'audio start';
      put ' style=' STYLE /if exists(STYLE);
      put ' basename=' BASENAME /if exists(BASENAME);
      put ' alt=' ALT /if exists(ALT);
      put ' width=' OUTPUTWIDTH /if exists(OUTPUTWIDTH);
      put ' height=' OUTPUTHEIGHT /if exists(OUTPUTHEIGHT);
      put NL;
    finish:
      put 'audio finish';
      put NL;
  END;
  DEFINE EVENT audio_file;
    start:
      put 'audio_file start';
      put ' url=' URL /if exists(URL);
      put ' type=' TYPE /if exists(TYPE);
      put NL;
  END;
  DEFINE EVENT output_object;
    start:
      put 'output_object start';
      put ' style=' STYLE /if exists(STYLE);
      put ' type=' TYPE /if exists(TYPE);
      put ' path=' PATH /if exists(PATH);
      put NL;
    finish:
      put 'output_object finish';
      put NL;
  END;
  DEFINE EVENT align_output;
    start:
      put 'align_output start';
      put ' style=' STYLE /if exists(STYLE);
      put NL;
    finish:
      put 'align_output finish';
      put NL;
  END;
  DEFINE EVENT html3_center;
    start:
      put 'html3_center start';
      put ' style=' STYLE /if exists(STYLE);
      put NL;
    finish:
      put 'html3_center finish';
      put NL;
  END;
  DEFINE EVENT graph_border;
    start:
      put 'graph_border start';
      put ' style=' STYLE /if exists(STYLE);
      put ' bordercolor=' BORDERCOLOR /if exists(BORDERCOLOR);
      put NL;
    finish:
      put 'graph_border finish';
      put NL;
  END;
  DEFINE EVENT activex_graph;
    start:
      put 'activex_graph start';
      put ' ref_id=' REF_ID /if exists(REF_ID);
      put ' width=' COLWIDTH /if exists(COLWIDTH);
      put ' height=' DEPTH /if exists(DEPTH);
      put ' style=' STYLE /if exists(STYLE);
      put ' border=' BORDERWIDTH /if exists(BORDERWIDTH);
      put NL;
    finish:
      put 'activex_graph finish';
      put NL;
  END;
  DEFINE EVENT java2_graph;
    start:
      put 'java2_graph start';
      put ' ref_id=' REF_ID /if exists(REF_ID);
      put ' code=' CODE /if exists(CODE);
      put ' codebase=' CODEBASE /if exists(CODEBASE);
      put ' archive=' ARCHIVE /if exists(ARCHIVE);
      put ' width=' COLWIDTH /if exists(COLWIDTH);
      put ' height=' DEPTH /if exists(DEPTH);
      put ' style=' STYLE /if exists(STYLE);
      put ' border=' BORDERWIDTH /if exists(BORDERWIDTH);
      put NL;
    finish:
      put 'java2_graph finish';
      put NL;
  END;
  DEFINE EVENT graph_attribute;
    start:
      put 'graph_attribute start';
      put ' name=' NAME /if exists(NAME);
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT graph_java2_attribute;
    start:
      put 'graph_java2_attribute start';
      put ' name=' NAME /if exists(NAME);
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT graph_fxd_attributes;
    start:
      put 'graph_fxd_attributes start';
      put ' width=' COLWIDTH /if exists(COLWIDTH);
      put ' height=' DEPTH /if exists(DEPTH);
      put ' style=' STYLE /if exists(STYLE);
      put ' border=' BORDERWIDTH /if exists(BORDERWIDTH);
      put NL;
    finish:
      put 'graph_fxd_attributes finish';
      put NL;
  END;
  DEFINE EVENT graph_java2_fxd_attributes;
    start:
      put 'graph_java2_fxd_attributes start';
      put NL;
  END;
  DEFINE EVENT graph_parameter;
    start:
      put 'graph_parameter start';
      put ' name=' NAME /if exists(NAME);
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT java2_parameters;
    start:
      put 'java2_parameters start';
      put NL;
  END;
  DEFINE EVENT graph_fxd_parameters;
    start:
      put 'graph_fxd_parameters start';
      put NL;
  END;
  DEFINE EVENT graph_description;
    start:
      put 'graph_description start';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT activex_unsupported;
    start:
      put 'activex_unsupported start';
      put ' value=' VALUE /if exists(VALUE);
      put NL;
  END;
  DEFINE EVENT RPXTAG_ZQJ;
    start:
      put 'RPXTAG_ZQJ start';
      put ' value=' VALUE /if exists(VALUE);
      put ' anchor=' ANCHOR /if exists(ANCHOR);
      put NL;
    finish:
      put 'RPXTAG_ZQJ finish';
      put NL;
  END;
  DEFINE EVENT metacode_parameter;
    start:
      put 'metacode_parameter start';
      put NL;
    finish:
      put 'metacode_parameter finish';
      put NL;
  END;
  DEFINE EVENT java_unsupported;
    start:
      put 'java_unsupported start';
      put NL;
    finish:
      put 'java_unsupported finish';
      put NL;
  END;
END;
