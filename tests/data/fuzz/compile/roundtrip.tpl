/* Tree definitions whose stored form must survive a trip through their
   regenerated source: attributes of every form, declarations with values
   and labels, notes with an ampersand. */
DEFINE tree every_form;
  DYNAMIC b = 3 'The b';
  MVAR who = 'someone' 'Who';
  NMVAR ratio = 2.5;
  LHS = 'left & right' CONNECTOR = '--';
  REPEAT = 2;
  FORMAT = 8.2;
  JUST = R; VJUST = top;
  TYPE = function;
  CONTENTS_LABEL = b;
  CONTENTS; COMPRESS_BLANKS = off;
  NOTES 'Sales & returns, 50% (net)';
END;

DEFINE tree more_values;
  DYNAMIC text = 'it''s "quoted"';
  NMVAR count = 4;
  MVAR who;
  CONNECTOR = who;
  CONTENTS = text;
END;

DEFINE tree undefined;
  JUST = _UNDEF_;
  LHS = _UND_;
  PARENT = base.tree;
END;

DEFINE tree empty;
END;
