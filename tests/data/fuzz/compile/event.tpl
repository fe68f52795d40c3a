DEFINE EVENT cell;
  MVAR who; NMVAR cols;
  start:
    put '<td class="' CLASS '">' NL /when $mode = 'html' and who ^= '';
    putq TEXT /where cmp(TYPE, 'num');
    putl LABEL /if exist(VALUE) and not (ROWSPAN gt 1 or COLSPAN ge 2);
  finish:
    put '</td>' nl /if $a like 'x%' or $a in ('a', 'b') or $a between 1 and 5;
    eval $total[3] (cols * 2) || 'px';
END;
DEFINE tree broken; REPEAT = 3000000000; FORMAT = 2.5; END;
