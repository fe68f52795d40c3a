/* A tagset whose written source is kept as a golden file: events with and
   without parts, a DO block, notes and declarations at both levels. */
DEFINE TAGSET tagsets.layout;
  NOTES 'Layout of the written source.';
  INDENT = 2;
  MVAR title 'The title' width = '10';
  DYNAMIC level;
  DEFINE EVENT doc;
    NOTES 'The document.';
    start:
      put '<doc>' NL;
      ndent;
    finish:
      xdent;
      put '</doc>' NL;
  END;
  DEFINE EVENT row;
    start:
      put '<row>';
  END;
  DEFINE EVENT cell;
    put '<cell>' VALUE '</cell>' /if exists(VALUE);
    do /if $level > 1;
      put 'deep' NL;
    else;
      put 'shallow' NL;
    done;
    eval $level $level + 1;
  END;
  DEFINE EVENT note;
    finish:
      put '</note>' NL;
  END;
  DEFINE EVENT open_block;
    do /while $level < 3;
      eval $level $level + 1;
  END;
  DEFINE EVENT last;
    trigger row start;
    put title NL;
  END;
END;
