"""Reads a page holding a graph drawn by a client object and its
accessible description, and prints what a reader finds there: the object's
type, its GraphXMLParam pieces joined and read as XML (the variables and
values of the description), then the description's label, sentences, table
head and rows. A piece missing from the numbering or a description that is
not well-formed XML stops the check with a message."""
import sys
import xml.etree.ElementTree as ET
from html.parser import HTMLParser

VOID = {"param", "br", "img", "meta", "link", "input", "hr", "area"}


class Node:
    def __init__(self, tag, attrs):
        self.tag, self.attrs, self.children, self.text = tag, dict(attrs), [], ""

    def iter(self, tag):
        if self.tag == tag:
            yield self
        for c in self.children:
            yield from c.iter(tag)

    def all_text(self):
        return self.text + "".join(c.all_text() for c in self.children)


class Tree(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Node("#root", [])
        self.stack = [self.root]

    def handle_starttag(self, tag, attrs):
        node = Node(tag, attrs)
        self.stack[-1].children.append(node)
        if tag not in VOID:
            self.stack.append(node)

    def handle_endtag(self, tag):
        for i in range(len(self.stack) - 1, 0, -1):
            if self.stack[i].tag == tag:
                del self.stack[i:]
                return

    def handle_data(self, data):
        self.stack[-1].children.append(Node("#text", []))
        self.stack[-1].children[-1].text = data


def main(path):
    tree = Tree()
    with open(path, encoding="utf-8") as f:
        tree.feed(f.read())
    for obj in tree.root.iter("object"):
        print("object", obj.attrs.get("type") or obj.attrs.get("classid", ""))
        params = [(p.attrs.get("name"), p.attrs.get("value", "")) for p in obj.iter("param")]
        pieces = {}
        for name, value in params:
            if name.startswith("GraphXMLParam"):
                pieces[int(name[len("GraphXMLParam"):])] = value
        if sorted(pieces) != list(range(1, len(pieces) + 1)):
            sys.exit("pieces numbered %s" % sorted(pieces))
        count = dict(params).get("XMLPARMCOUNT")
        print("pieces %d count %s" % (len(pieces), count))
        description = ET.fromstring("".join(pieces[n] for n in sorted(pieces)))
        variables = [v.get("name") for v in description.iter("Variable")]
        values = [(v.get("value") or ".").strip() for v in description.iter("DataModelValue")]
        print("description %s variables %s values %s"
              % (description.tag, ",".join(variables), ",".join(values)))
    for div in tree.root.iter("div"):
        if div.attrs.get("class") != "graph-description":
            continue
        for p in div.iter("p"):
            kind = {"graph-label": "label", "graph-byline": "byline"}.get(p.attrs.get("class"),
                                                                         "sentence")
            print(kind, p.all_text().strip())
        for th_row in div.iter("thead"):
            print("head " + "|".join(th.all_text().strip() for th in th_row.iter("th")))
        for body in div.iter("tbody"):
            for tr in body.iter("tr"):
                print("row " + "|".join(td.all_text().strip() for td in tr.iter("td")))


if __name__ == "__main__":
    main(sys.argv[1])
