/* Tree definitions whose compiled form qor compile --dump prints. */
DEFINE tree values;
  DYNAMIC shown = 1 'Shown' level;
  MVAR caption = 'Caption';
  JUST = _UNDEF_;
  CONTENTS = shown;
  COMPRESS_BLANKS = yes PRIVATE = _no_;
  FORMAT = comma12.2 TYPE = equation;
  LHS = caption;
  TREE;
END;

DEFINE tree too_big;
  REPEAT = 3000000000;
END;
