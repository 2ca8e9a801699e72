#!/usr/bin/env python3
"""An independent check of the kinship engine: reads a GEDCOM file, walks the family graph from
one person breadth first and prints every person within the given number of steps with the length
of a shortest relationship path, one "<given name>\t<steps>" line each.

The steps from a person P:
  - a family in which P is a biological child: its husband, its wife and every child;
  - every other family of P as a child, and every family of a parent of such a family: every
    child; and the husband and wife when P is a child there or the marriage came before P's birth;
  - a family in which P is a spouse: the partner and every child;
  - a family of one of P's partners: every child, as a dead end (not walked on from).
A person met first through a dead end is walked on from when a step of the same length that is
no dead end reaches it too.

Usage: kinship_check.py FILE.ged START_GIVEN_NAME MAX_STEPS
"""

import datetime
import sys

MONTHS = {m: i + 1 for i, m in enumerate(
    ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"])}


def parse_date(text):
    parts = text.split()
    try:
        if len(parts) == 3 and parts[1].upper() in MONTHS:
            return datetime.date(int(parts[2]), MONTHS[parts[1].upper()], int(parts[0]))
    except ValueError:
        pass
    return None


def read_gedcom(path):
    persons, families = {}, {}
    record = None
    stack = []  # tags by level within the record
    with open(path, encoding="utf-8-sig") as f:
        for raw in f:
            line = raw.strip()
            if not line:
                continue
            parts = line.split(" ", 2)
            level = int(parts[0])
            if level == 0:
                record = None
                if len(parts) == 3 and parts[2] == "INDI":
                    record = persons.setdefault(parts[1], {"name": "", "female": False, "birth": None})
                elif len(parts) == 3 and parts[2] == "FAM":
                    record = families.setdefault(parts[1], {"husb": None, "wife": None, "children": [],
                                                            "marriage": None})
                stack = []
                continue
            if record is None:
                continue
            tag = parts[1]
            value = parts[2] if len(parts) > 2 else ""
            del stack[level - 1:]
            stack.append(tag)
            if "name" in record:
                if stack == ["NAME"]:
                    record["name"] = value.split("/")[0].strip()
                elif stack == ["SEX"]:
                    record["female"] = value.strip().upper() == "F"
                elif stack == ["BIRT", "DATE"] and record["birth"] is None:
                    record["birth"] = parse_date(value)
            else:
                if stack == ["HUSB"]:
                    record["husb"] = value
                elif stack == ["WIFE"]:
                    record["wife"] = value
                elif stack == ["CHIL"]:
                    record["children"].append([value, 0])
                elif stack == ["CHIL", "PEDI"]:
                    pedigree = value.strip().lower()
                    record["children"][-1][1] = 0 if pedigree == "birth" else 1 if pedigree.startswith("adop") else 2
                elif stack == ["MARR", "DATE"] and record["marriage"] is None:
                    record["marriage"] = parse_date(value)
    return persons, families


def neighbours(person_id, persons, families):
    """(neighbour, walked on from) pairs of one person."""
    as_child = [(fid, ctype) for fid, fam in families.items() for cid, ctype in fam["children"] if cid == person_id]
    as_spouse = [fid for fid, fam in families.items() if person_id in (fam["husb"], fam["wife"])]

    def spouse_families(pid):
        return [fid for fid, fam in families.items() if pid and pid in (fam["husb"], fam["wife"])]

    birth = persons[person_id]["birth"]
    found = []
    relation = dict(as_child)
    considered = [fid for fid, _ in as_child]
    for fid, ctype in as_child:
        fam = families[fid]
        considered += spouse_families(fam["husb"]) + spouse_families(fam["wife"])
        if ctype == 0:
            found += [(p, True) for p in (fam["husb"], fam["wife"]) if p]
            found += [(c, True) for c, _ in fam["children"]]
    for fid in dict.fromkeys(considered):
        if relation.get(fid) == 0:
            continue
        fam = families[fid]
        married_before = fam["marriage"] and birth and fam["marriage"] < birth
        if fid in relation or married_before:
            found += [(p, True) for p in (fam["husb"], fam["wife"]) if p]
        found += [(c, True) for c, _ in fam["children"]]
    partner_families = list(as_spouse)
    for fid in as_spouse:
        fam = families[fid]
        partner = fam["wife"] if fam["husb"] == person_id else fam["husb"]
        if partner:
            found.append((partner, True))
            partner_families += spouse_families(partner)
        found += [(c, True) for c, _ in fam["children"]]
    for fid in dict.fromkeys(partner_families):
        found += [(c, False) for c, _ in families[fid]["children"]]
    return found


def main():
    path, start_name, max_steps = sys.argv[1], sys.argv[2], int(sys.argv[3])
    persons, families = read_gedcom(path)
    start = next(pid for pid, p in persons.items() if p["name"] == start_name)
    steps = {start: 0}
    walked = {start: True}
    level = [start]
    for depth in range(max_steps):
        reached = []
        for pid in level:
            for other, walk_on in neighbours(pid, persons, families):
                if other not in steps:
                    steps[other] = depth + 1
                    walked[other] = walk_on
                    if walk_on:
                        reached.append(other)
                elif walk_on and not walked[other] and steps[other] == depth + 1:
                    walked[other] = True
                    reached.append(other)
        level = reached
    for pid, count in sorted(steps.items(), key=lambda item: persons[item[0]]["name"]):
        if pid != start:
            print("%s\t%d" % (persons[pid]["name"], count))


if __name__ == "__main__":
    main()
