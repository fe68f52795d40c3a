/* A graph description as XML. Every element of the description is an event
   of the same name: its start writes the start tag with the attributes the
   event carries (id, name, label, kind, value and missing from the event's
   records, then each pair of the writer's attribute list by name), its
   finish the end tag. A graph written to a file of its own begins with the
   XML declaration; as a destination's tagset the document has a root
   element "graphs" around its titles, tables and graphs. docs/graphdesc.md
   describes the form. */
DEFINE TAGSET tagsets.graph_xml;
  NOTES 'Graph descriptions as XML.';
  MAP = '<>&"';
  MAPSUB = '/&lt;/&gt;/&amp;/&quot;/';
  INDENT = 0;
  OUTPUT_TYPE = 'xml';
  BODY_MIMETYPE = 'text/xml';

  DEFINE EVENT doc;
    start:
      put '<?xml version="1.0" encoding="UTF-8"?>' NL;
      put '<graphs>' NL;
      set $in_document 'yes';
    finish:
      put '</graphs>' NL;
  END;

  /* A graph document writing into another document's stream is told so. */
  DEFINE EVENT graph_in_document;
    set $in_document 'yes';
  END;

  DEFINE EVENT system_title;
    put '<title>' VALUE '</title>' NL;
  END;

  DEFINE EVENT system_footer;
    put '<footnote>' VALUE '</footnote>' NL;
  END;

  DEFINE EVENT table;
    start:
      put '<table>' NL;
    finish:
      put '</table>' NL;
  END;

  DEFINE EVENT row;
    start:
      put '<row>' NL;
    finish:
      put '</row>' NL;
  END;

  DEFINE EVENT data;
    put '<cell>' VALUE '</cell>' NL;
  END;

  DEFINE EVENT header;
    put '<heading>' VALUE '</heading>' NL;
  END;


  /* The attributes of the element being written, each written as it came:
     the view has already converted its texts through the character map
     (method 915), so they go out through a memory stream, unmapped. */
  DEFINE EVENT attributes;
    do /if exists(REF_ID);
      set $$attribute trim(REF_ID);
      put ' id="';
      putstream attribute;
      put '"';
    done;
    do /if exists(NAME);
      set $$attribute trim(NAME);
      put ' name="';
      putstream attribute;
      put '"';
    done;
    do /if exists(LABEL);
      set $$attribute trim(LABEL);
      put ' label="';
      putstream attribute;
      put '"';
    done;
    do /if exists(TYPE);
      set $$attribute trim(TYPE);
      put ' kind="';
      putstream attribute;
      put '"';
    done;
    do /if exists(VALUE);
      set $$attribute trim(VALUE);
      put ' value="';
      putstream attribute;
      put '"';
    done;
    do /if exists(MISSING);
      set $$attribute trim(MISSING);
      put ' missing="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@graphid);
      set $$attribute trim(@graphid);
      put ' graphid="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Width);
      set $$attribute trim(@Width);
      put ' Width="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Height);
      set $$attribute trim(@Height);
      put ' Height="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@RotateX);
      set $$attribute trim(@RotateX);
      put ' RotateX="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@RotateY);
      set $$attribute trim(@RotateY);
      put ' RotateY="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@RotateZ);
      set $$attribute trim(@RotateZ);
      put ' RotateZ="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@View2D);
      set $$attribute trim(@View2D);
      put ' View2D="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@V3UTilt);
      set $$attribute trim(@V3UTilt);
      put ' V3UTilt="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@V3URotate);
      set $$attribute trim(@V3URotate);
      put ' V3URotate="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@DrillDownEnabled);
      set $$attribute trim(@DrillDownEnabled);
      put ' DrillDownEnabled="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@DrillDownMode);
      set $$attribute trim(@DrillDownMode);
      put ' DrillDownMode="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@StyleSchemeID);
      set $$attribute trim(@StyleSchemeID);
      put ' StyleSchemeID="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@textvalue);
      set $$attribute trim(@textvalue);
      put ' textvalue="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Orientation);
      set $$attribute trim(@Orientation);
      put ' Orientation="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Format);
      set $$attribute trim(@Format);
      put ' Format="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Encoding);
      set $$attribute trim(@Encoding);
      put ' Encoding="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@DataID);
      set $$attribute trim(@DataID);
      put ' DataID="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@VariableID);
      set $$attribute trim(@VariableID);
      put ' VariableID="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Statistic);
      set $$attribute trim(@Statistic);
      put ' Statistic="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@SortOrder);
      set $$attribute trim(@SortOrder);
      put ' SortOrder="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Collation);
      set $$attribute trim(@Collation);
      put ' Collation="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@format);
      set $$attribute trim(@format);
      put ' format="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Formatted);
      set $$attribute trim(@Formatted);
      put ' Formatted="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@MissingEnabled);
      set $$attribute trim(@MissingEnabled);
      put ' MissingEnabled="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@OtherEnabled);
      set $$attribute trim(@OtherEnabled);
      put ' OtherEnabled="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@OtherType);
      set $$attribute trim(@OtherType);
      put ' OtherType="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@OtherValue);
      set $$attribute trim(@OtherValue);
      put ' OtherValue="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@otherlabel);
      set $$attribute trim(@otherlabel);
      put ' otherlabel="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@NumberOfLevels);
      set $$attribute trim(@NumberOfLevels);
      put ' NumberOfLevels="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@FitStyle);
      set $$attribute trim(@FitStyle);
      put ' FitStyle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@ChartDataID);
      set $$attribute trim(@ChartDataID);
      put ' ChartDataID="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@StyleBy);
      set $$attribute trim(@StyleBy);
      put ' StyleBy="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Empty);
      set $$attribute trim(@Empty);
      put ' Empty="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@WallVisible);
      set $$attribute trim(@WallVisible);
      put ' WallVisible="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@FillType);
      set $$attribute trim(@FillType);
      put ' FillType="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@FillColor);
      set $$attribute trim(@FillColor);
      put ' FillColor="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@FillFile);
      set $$attribute trim(@FillFile);
      put ' FillFile="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@LineVisible);
      set $$attribute trim(@LineVisible);
      put ' LineVisible="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@LineColor);
      set $$attribute trim(@LineColor);
      put ' LineColor="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@LineStyle);
      set $$attribute trim(@LineStyle);
      put ' LineStyle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@LineThickness);
      set $$attribute trim(@LineThickness);
      put ' LineThickness="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Role);
      set $$attribute trim(@Role);
      put ' Role="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@AxisLength);
      set $$attribute trim(@AxisLength);
      put ' AxisLength="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Visible);
      set $$attribute trim(@Visible);
      put ' Visible="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BracketGroupValues);
      set $$attribute trim(@BracketGroupValues);
      put ' BracketGroupValues="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@GroupSpacing);
      set $$attribute trim(@GroupSpacing);
      put ' GroupSpacing="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@AxisPosition);
      set $$attribute trim(@AxisPosition);
      put ' AxisPosition="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@AxisScale);
      set $$attribute trim(@AxisScale);
      put ' AxisScale="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@LogarithmicBase);
      set $$attribute trim(@LogarithmicBase);
      put ' LogarithmicBase="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@LogarithmicPowerVisible);
      set $$attribute trim(@LogarithmicPowerVisible);
      put ' LogarithmicPowerVisible="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TicksBeginAtZero);
      set $$attribute trim(@TicksBeginAtZero);
      put ' TicksBeginAtZero="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Minimum);
      set $$attribute trim(@Minimum);
      put ' Minimum="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Maximum);
      set $$attribute trim(@Maximum);
      put ' Maximum="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@MajorTickCount);
      set $$attribute trim(@MajorTickCount);
      put ' MajorTickCount="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@MinorTickCount);
      set $$attribute trim(@MinorTickCount);
      put ' MinorTickCount="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@ReverseAxis);
      set $$attribute trim(@ReverseAxis);
      put ' ReverseAxis="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@GridPosition);
      set $$attribute trim(@GridPosition);
      put ' GridPosition="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BaseLineValue);
      set $$attribute trim(@BaseLineValue);
      put ' BaseLineValue="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@StartOffset);
      set $$attribute trim(@StartOffset);
      put ' StartOffset="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@EndOffset);
      set $$attribute trim(@EndOffset);
      put ' EndOffset="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Position);
      set $$attribute trim(@Position);
      put ' Position="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TitlePosition);
      set $$attribute trim(@TitlePosition);
      put ' TitlePosition="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@LayoutOrder);
      set $$attribute trim(@LayoutOrder);
      put ' LayoutOrder="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Outside);
      set $$attribute trim(@Outside);
      put ' Outside="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Border);
      set $$attribute trim(@Border);
      put ' Border="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BorderColor);
      set $$attribute trim(@BorderColor);
      put ' BorderColor="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BorderShadowColor);
      set $$attribute trim(@BorderShadowColor);
      put ' BorderShadowColor="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Across);
      set $$attribute trim(@Across);
      put ' Across="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Down);
      set $$attribute trim(@Down);
      put ' Down="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@ChartID);
      set $$attribute trim(@ChartID);
      put ' ChartID="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@FillVisible);
      set $$attribute trim(@FillVisible);
      put ' FillVisible="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@entryindex);
      set $$attribute trim(@entryindex);
      put ' entryindex="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Index);
      set $$attribute trim(@Index);
      put ' Index="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TextVisible);
      set $$attribute trim(@TextVisible);
      put ' TextVisible="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TextColor);
      set $$attribute trim(@TextColor);
      put ' TextColor="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TextValue);
      set $$attribute trim(@TextValue);
      put ' TextValue="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TextSize);
      set $$attribute trim(@TextSize);
      put ' TextSize="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@FontWeight);
      set $$attribute trim(@FontWeight);
      put ' FontWeight="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@FontStyle);
      set $$attribute trim(@FontStyle);
      put ' FontStyle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TextDecoration);
      set $$attribute trim(@TextDecoration);
      put ' TextDecoration="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TextBaselineAngle);
      set $$attribute trim(@TextBaselineAngle);
      put ' TextBaselineAngle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TextCharacterAngle);
      set $$attribute trim(@TextCharacterAngle);
      put ' TextCharacterAngle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TextHorizontalAlignment);
      set $$attribute trim(@TextHorizontalAlignment);
      put ' TextHorizontalAlignment="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TextFont);
      set $$attribute trim(@TextFont);
      put ' TextFont="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@DataValue);
      set $$attribute trim(@DataValue);
      put ' DataValue="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@value);
      set $$attribute trim(@value);
      put ' value="';
      putstream attribute;
      put '"';
    done;
  END;

  /* The XML declaration begins a description written to a file of its own,
     never one written inside a document. */
  DEFINE EVENT GraphRADIdedud;
    start:
      put '<?xml version="1.0" encoding="UTF-8"?>' NL /if ^exists($in_document);
      put '<GraphRADIdedud';
      trigger attributes start;
      put '>' NL;
    finish:
      put '</GraphRADIdedud>' NL;
  END;

  DEFINE EVENT GraphData;
    start:
      put '<GraphData';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphData>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT IQGraphData;
    start:
      put '<IQGraphData';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</IQGraphData>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT EnterpriseData;
    start:
      put '<EnterpriseData';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</EnterpriseData>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT EmbeddedData;
    start:
      put '<EmbeddedData';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</EmbeddedData>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Variables;
    start:
      put '<Variables';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Variables>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ValuesList;
    start:
      put '<ValuesList';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ValuesList>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT DataModelValues;
    start:
      put '<DataModelValues';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</DataModelValues>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ChartDataList;
    start:
      put '<ChartDataList';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ChartDataList>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Roles;
    start:
      put '<Roles';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Roles>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT MidpointValues;
    start:
      put '<MidpointValues';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</MidpointValues>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Ranges;
    start:
      put '<Ranges';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Ranges>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphView;
    start:
      put '<GraphView';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphView>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphSection;
    start:
      put '<GraphSection';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphSection>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphBody;
    start:
      put '<GraphBody';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphBody>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphTitles;
    start:
      put '<GraphTitles';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphTitles>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ChartAreas;
    start:
      put '<ChartAreas';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ChartAreas>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Walls;
    start:
      put '<Walls';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Walls>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Charts;
    start:
      put '<Charts';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Charts>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT AnnotationAssociations;
    start:
      put '<AnnotationAssociations';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</AnnotationAssociations>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphXMLParam;
    start:
      put '<GraphXMLParam';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphXMLParam>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Graph;
    start:
      put '<Graph';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Graph>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Variable;
    start:
      put '<Variable';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Variable>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT DataModelValue;
    start:
      put '<DataModelValue';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</DataModelValue>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ChartData;
    start:
      put '<ChartData';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ChartData>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Role;
    start:
      put '<Role';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Role>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Categorization;
    start:
      put '<Categorization';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Categorization>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT DataValue;
    start:
      put '<DataValue';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</DataValue>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphTitle;
    start:
      put '<GraphTitle';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphTitle>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ChartArea;
    start:
      put '<ChartArea';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ChartArea>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Wall;
    start:
      put '<Wall';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Wall>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ChartBorderLine;
    start:
      put '<ChartBorderLine';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ChartBorderLine>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Background;
    start:
      put '<Background';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Background>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT MapWKB;
    start:
      put '<MapWKB';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</MapWKB>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphAxes;
    start:
      put '<GraphAxes';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphAxes>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphAxis;
    start:
      put '<GraphAxis';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphAxis>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphTickList;
    start:
      put '<GraphTickList';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphTickList>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphTickValue;
    start:
      put '<GraphTickValue';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphTickValue>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Grid;
    start:
      put '<Grid';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Grid>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT AxisReferenceLines;
    start:
      put '<AxisReferenceLines';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</AxisReferenceLines>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT AxisReference;
    start:
      put '<AxisReference';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</AxisReference>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT LineAppearance;
    start:
      put '<LineAppearance';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</LineAppearance>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT MajorTick;
    start:
      put '<MajorTick';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</MajorTick>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT MinorTick;
    start:
      put '<MinorTick';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</MinorTick>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphLabel;
    start:
      put '<GraphLabel';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphLabel>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphGroupLabel;
    start:
      put '<GraphGroupLabel';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphGroupLabel>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT AxisValues;
    start:
      put '<AxisValues';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</AxisValues>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GroupAxisValues;
    start:
      put '<GroupAxisValues';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GroupAxisValues>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT TickValues;
    start:
      put '<TickValues';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</TickValues>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GroupTickValues;
    start:
      put '<GroupTickValues';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GroupTickValues>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Value;
    start:
      put '<Value';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Value>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GroupValue;
    start:
      put '<GroupValue';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GroupValue>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Legends;
    start:
      put '<Legends';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Legends>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Legend;
    start:
      put '<Legend';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Legend>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT LegendTitle;
    start:
      put '<LegendTitle';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</LegendTitle>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT EntryLabels;
    start:
      put '<EntryLabels';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</EntryLabels>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphLabels;
    start:
      put '<GraphLabels';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphLabels>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ChartAssociations;
    start:
      put '<ChartAssociations';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ChartAssociations>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Entrys;
    start:
      put '<Entrys';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Entrys>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT LegendEntry;
    start:
      put '<LegendEntry';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</LegendEntry>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphText;
    start:
      put '<GraphText';
      trigger attributes start;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphText>' NL /if ^exists(EMPTY);
  END;
END;
