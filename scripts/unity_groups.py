#!/usr/bin/env python3
"""Groups the sources of one target for a unity build (several sources compiled as one).

Sources are grouped folder by folder, at most BATCH to a group (first fit). A group never
holds two sources that define the same file-local name (anonymous namespace or static):
the same name twice would not compile, and two file-local overloads of one name could silently
change which function a call reaches. Prints one "source|group" line per grouped source; a
source that shares no group with another is left out (it is compiled on its own).

    unity_groups.py PREFIX BATCH SOURCE...
"""
import os, re, sys
TOK = re.compile(r'[A-Za-z_]\w*|::|\d[\w.]*|\S')
def strip(src):
    # drop comments, strings, char literals, preprocessor lines
    out=[]; i=0; n=len(src)
    while i<n:
        c=src[i]
        if src.startswith('//',i):
            j=src.find('\n',i); i=n if j<0 else j
        elif src.startswith('/*',i):
            j=src.find('*/',i+2); i=n if j<0 else j+2
        elif c=='"' or c=="'":
            # raw strings
            if c=='"' and i>0 and src[i-1]=='R':
                m=re.match(r'"([^(]*)\(',src[i:]); d=m.group(1)
                j=src.find(')'+d+'"',i); i=j+len(d)+2; out.append(' "" '); continue
            j=i+1
            while j<n and src[j]!=c:
                if src[j]=='\\': j+=1
                j+=1
            i=j+1; out.append(' "" ')
        elif c=='#' and (i==0 or src[src.rfind('\n',0,i)+1:i].strip()==''):
            j=i
            while True:
                k=src.find('\n',j)
                if k<0: j=n; break
                if src[k-1]=='\\': j=k+1; continue
                j=k; break
            i=j
        else:
            out.append(c); i+=1
    return ''.join(out)
KW={'static','const','constexpr','inline','int','double','float','bool','void','char','long','unsigned','short','auto','struct','class','enum','union','using','typedef','template','typename','return','if','for','while','switch','namespace','extern','thread_local','std','operator','noexcept','override','final','volatile','mutable','signed','size_t','decltype','sizeof','new','delete','true','false','nullptr','this','public','private','protected','friend','virtual','explicit'}
def names_of_statement(toks, static_only):
    if toks and toks[0]=='template':  # skip the template's parameter list
        depth=0
        for k,t in enumerate(toks):
            if t=='<': depth+=1
            elif t=='>':
                depth-=1
                if depth==0: toks=toks[k+1:]; break
    if not toks: return set()
    if static_only and toks[0]!='static': return set()
    res=set()
    for k,t in enumerate(toks):
        if t in ('struct','class','enum','union') and k+1<len(toks):
            j=k+1
            if toks[j]=='class': j+=1
            if j<len(toks) and re.match(r'[A-Za-z_]\w*$',toks[j]) and toks[j] not in KW: res.add(toks[j])
            return res
        if t=='using' and k+2<len(toks) and toks[k+2]=='=': res.add(toks[k+1]); return res
        if t=='typedef': 
            ids=[x for x in toks if re.match(r'[A-Za-z_]\w*$',x)]
            if ids: res.add(ids[-1])
            return res
    depth=0; prev=None
    for k,t in enumerate(toks):
        if t in '([{': 
            if t=='(' and depth==0 and prev and re.match(r'[A-Za-z_]\w*$',prev) and prev not in KW:
                pk=toks[k-2] if k>=2 else None
                if pk not in ('=','::','.','->',',','return','operator'): res.add(prev)
                return res
            if t=='[' and depth==0 and prev and re.match(r'[A-Za-z_]\w*$',prev) and prev not in KW: res.add(prev); return res
            if t=='{' and depth==0 and prev and re.match(r'[A-Za-z_]\w*$',prev) and prev not in KW: res.add(prev); return res
            depth+=1
        elif t in ')]}': depth-=1
        elif t in ('=',';',',') and depth==0 and prev and re.match(r'[A-Za-z_]\w*$',prev) and prev not in KW:
            res.add(prev); return res
        prev=t
    return res
# gtest's test-defining macros look like file-local functions to the scan, but each defines a
# class named after its suite and test, which are unique in a program anyway.
TEST_MACROS={'TEST','TEST_F','TEST_P','TYPED_TEST','TYPED_TEST_P','TYPED_TEST_SUITE',
             'TYPED_TEST_SUITE_P','REGISTER_TYPED_TEST_SUITE_P','INSTANTIATE_TEST_SUITE_P',
             'INSTANTIATE_TYPED_TEST_SUITE_P'}
def file_locals(path):
    return file_locals_scanned(path) - TEST_MACROS
INCLUDE=re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
_words={}
def file_words(path, seen=None):
    # Every identifier the file names, and the project headers it includes (a file-local name
    # of another source seen by it in a group could change what it reaches).
    path=os.path.normpath(path)
    if path in _words: return _words[path]
    seen=set() if seen is None else seen
    if path in seen: return set()
    seen.add(path)
    text=open(path,errors='replace').read()
    words=set(re.findall(r'[A-Za-z_]\w*', strip(text)))
    here=os.path.dirname(path)
    root=here
    while root and os.path.basename(root) not in ('src','tests') and os.path.dirname(root)!=root:
        root=os.path.dirname(root)
    for inc in INCLUDE.findall(text):
        for base in (here, root, os.path.join(os.path.dirname(root),'src')):
            h=os.path.join(base, inc)
            if os.path.isfile(h):
                words|=file_words(h, seen); break
    _words[path]=words
    return words
def file_locals_scanned(path):
    src=strip(open(path,errors='replace').read())
    toks=TOK.findall(src)
    stack=[]  # 'anon','ns','block'
    stmt=[]; res=set()
    i=0
    while i<len(toks):
        t=toks[i]
        atns = all(s!='block' for s in stack)
        inanon = 'anon' in stack
        if t=='namespace' and atns:
            j=i+1; nm=[]
            while j<len(toks) and toks[j] not in ('{',';','='): nm.append(toks[j]); j+=1
            if j<len(toks) and toks[j]=='{':
                stack.append('anon' if not nm or nm==['inline'] else 'ns'); stmt=[]; i=j+1; continue
        if t=='{':
            if atns and stmt:
                if stmt[0]=='extern' and len(stmt)>=2 and stmt[1]=='""':
                    stack.append('ns'); stmt=[]; i+=1; continue
                res|=names_of_statement(stmt+[';'], not inanon); stmt=[]
            stack.append('block'); i+=1; continue
        if t=='}':
            if stack: stack.pop()
            if all(s!='block' for s in stack): stmt=[]
            i+=1; continue
        if atns:
            if t==';':
                res|=names_of_statement(stmt+[';'], not inanon); stmt=[]
            else: stmt.append(t)
        i+=1
    return res
def leaks(path):
    # Whether the file leaves something to the sources after it in a group: a using-directive at
    # file scope, or a macro it does not undefine.
    text=open(path,errors='replace').read()
    defined=set(re.findall(r'^\s*#\s*define\s+(\w+)', text, re.M))
    undefined=set(re.findall(r'^\s*#\s*undef\s+(\w+)', text, re.M))
    return bool(re.search(r'^using\s+namespace\b', text, re.M)) or bool(defined - undefined)
def groups(prefix, batch, sources, across=False):
    # First fit within each folder: a source joins the first group of its folder that has room
    # and none of its file-local names, or opens a new one. Across folders (one folder for
    # all), no source of a group names a file-local name of another (the name a header declares
    # and the one file-local beside it would be ambiguous, or an overload could win silently).
    out=[]; count=0
    folders={}
    for f in sources:
        # A source that leaks stays with its own folder's sources, as without `across`.
        folders.setdefault('' if across and not leaks(f) else os.path.dirname(f), []).append(f)
    for d in sorted(folders):
        bins=[]  # [files, file-local names, every name]
        for f in folders[d]:
            try:
                own=file_locals(f)
                every=file_words(f) if across else set()
            except OSError:
                continue
            for b in bins:
                if len(b[0]) < batch and not (own & b[1]) and not (own & b[2]) and not (every & b[1]):
                    b[0].append(f); b[1] |= own; b[2] |= every
                    break
            else:
                bins.append([[f], set(own), set(every)])
        for files, _, _ in bins:
            if len(files) > 1:
                count += 1
                out.extend((f, '%s%d' % (prefix, count)) for f in files)
    return out

if __name__=='__main__':
    # BATCH with a + ("40+") groups across folders.
    prefix, batch = sys.argv[1], sys.argv[2]
    for f, g in groups(prefix, int(batch.rstrip('+')), sys.argv[3:], batch.endswith('+')):
        print('%s|%s' % (f, g))
