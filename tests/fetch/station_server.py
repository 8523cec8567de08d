#!/usr/bin/python3
"""The tests' stand-in for NDBC's and CDIP's servers, on 127.0.0.1 only.

    station_server.py ROOT PORT_FILE LOG_FILE FAULTS_FILE

Serves the files below ROOT at their paths, as a web server does: ETag and
Last-Modified, conditional requests (304), single byte ranges (206). Paths under
/thredds/dodsC/ answer as a small OPeNDAP (DAP2) server from the netCDF file at
the same path under /thredds/fileServer/: the .dds, .das and .dods answers, with
projections and hyperslabs [start:stride:stop] in the constraint.

Writes the port it listens on to PORT_FILE, and one JSON line per request to
LOG_FILE (method, path, query, status, body bytes sent). FAULTS_FILE, read
again at every request, holds lines "PATH STATUS COUNT" (answer the next COUNT
requests of PATH with STATUS) and "PATH cut BYTES" (send the headers of the
whole file, then only BYTES of it, then close the connection; "PATH cutonce BYTES"
does so to the first request of PATH only).
"""

import email.utils
import hashlib
import http.server
import json
import os
import re
import struct
import sys
import threading
import urllib.parse

import netCDF4
import numpy

ROOT, PORT_FILE, LOG_FILE, FAULTS_FILE = sys.argv[1:5]
LOCK = threading.Lock()
FAULTS_SERVED = {}


def read_faults():
    faults = {}
    try:
        with open(FAULTS_FILE) as f:
            for line in f:
                words = line.split()
                if len(words) == 3:
                    faults[words[0]] = (words[1], int(words[2]))
    except FileNotFoundError:
        pass
    return faults


DAP_TYPES = {'f4': 'Float32', 'f8': 'Float64', 'i4': 'Int32', 'i2': 'Int16', 'i1': 'Byte', 'u1': 'Byte',
             'u2': 'UInt16', 'u4': 'UInt32', 'S1': 'String'}
XDR_TYPES = {'f4': '>f4', 'f8': '>f8', 'i4': '>i4', 'i2': '>i4', 'u2': '>u4', 'u4': '>u4'}


def dap_type(variable):
    return DAP_TYPES[variable.dtype.str[1:]]


def dap_dims(variable):
    """The dimensions a DAP2 client sees: a char variable is a String without its last dimension."""
    dims = list(zip(variable.dimensions, variable.shape))
    return dims[:-1] if variable.dtype.str[1:] == 'S1' else dims


def parse_constraint(query, dataset):
    """[(name, [slice per dimension])] in the dataset's order; every variable whole without a projection."""
    wanted = {}
    for item in filter(None, urllib.parse.unquote(query).split(',')):
        match = re.fullmatch(r'([A-Za-z_][\w.]*)((?:\[[0-9:]+\])*)', item)
        if not match or match.group(1) not in dataset.variables:
            raise ValueError('bad projection ' + item)
        slices = []
        for part in re.findall(r'\[([0-9:]+)\]', match.group(2)):
            numbers = [int(n) for n in part.split(':')]
            start, stride, stop = (numbers[0], 1, numbers[0]) if len(numbers) == 1 else \
                (numbers[0], 1, numbers[1]) if len(numbers) == 2 else numbers
            slices.append(slice(start, stop + 1, stride))
        wanted[match.group(1)] = slices
    chosen = []
    for name, variable in dataset.variables.items():
        if query and name not in wanted:
            continue
        dims = dap_dims(variable)
        slices = wanted.get(name) or [slice(0, length, 1) for _, length in dims]
        chosen.append((name, slices))
    return chosen


def declaration(variable, slices, indent='    '):
    shape = ''.join('[%s = %d]' % (dim, len(range(length)[s])) for (dim, length), s in zip(dap_dims(variable), slices))
    return '%s%s %s%s;\n' % (indent, dap_type(variable), variable.name, shape)


def dds(dataset, chosen, name):
    text = 'Dataset {\n'
    for variable_name, slices in chosen:
        text += declaration(dataset.variables[variable_name], slices)
    return text + '} %s;\n' % name


def attribute_text(name, value):
    if isinstance(value, str):
        return '        String %s "%s";\n' % (name, value.replace('\\', '\\\\').replace('"', '\\"'))
    values = numpy.atleast_1d(value)
    kind = DAP_TYPES.get(values.dtype.str[1:], 'Float64')
    return '        %s %s %s;\n' % (kind, name, ', '.join(repr(v.item()) for v in values))


def das(dataset):
    text = 'Attributes {\n'
    for name, variable in dataset.variables.items():
        text += '    %s {\n' % name
        for attribute in variable.ncattrs():
            text += attribute_text(attribute, variable.getncattr(attribute))
        if variable.dtype.str[1:] == 'i1':
            text += '        String _Unsigned "false";\n'
        text += '    }\n'
    text += '    NC_GLOBAL {\n'
    for attribute in dataset.ncattrs():
        text += attribute_text(attribute, dataset.getncattr(attribute))
    return text + '    }\n}\n'


def xdr(variable, slices):
    kind = variable.dtype.str[1:]
    if kind == 'S1':  # a String: the characters up to the first NUL
        chars = variable[tuple(slices) + (slice(None),)] if slices else variable[:]
        text = b''.join(numpy.atleast_1d(chars).tobytes().split(b'\0')[:1])
        return struct.pack('>I', len(text)) + text + b'\0' * (-len(text) % 4)
    values = numpy.asarray(variable[tuple(slices)] if slices else variable[...])
    if not slices:  # a scalar
        return values.astype(XDR_TYPES[kind]).tobytes()
    count = values.size
    head = struct.pack('>II', count, count)
    if kind in ('i1', 'u1'):
        data = values.astype('u1').tobytes()
        return head + data + b'\0' * (-len(data) % 4)
    return head + values.astype(XDR_TYPES[kind]).tobytes()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def record(self, status, sent):
        parsed = urllib.parse.urlsplit(self.path)
        with LOCK, open(LOG_FILE, 'a') as log:
            log.write(json.dumps({'method': self.command, 'path': parsed.path, 'query': urllib.parse.unquote(parsed.query),
                                  'status': status, 'bytes': sent,
                                  'range': self.headers.get('Range', '')}) + '\n')

    def answer(self, status, body=b'', headers=()):
        # Logged first: once the client has the answer, the test finds it in the log.
        self.record(status, len(body) if self.command != 'HEAD' else 0)
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        if self.command != 'HEAD':
            self.wfile.write(body)

    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        parsed = urllib.parse.urlsplit(self.path)
        path = urllib.parse.unquote(parsed.path)
        fault = read_faults().get(path)
        if fault and fault[0] == 'cutonce':
            with LOCK:
                served = FAULTS_SERVED.get(path, 0)
                FAULTS_SERVED[path] = served + 1
            fault = ('cut', fault[1]) if served == 0 else None
        if fault and fault[0] != 'cut':
            with LOCK:
                served = FAULTS_SERVED.get(path, 0)
                FAULTS_SERVED[path] = served + 1
            if served < fault[1]:
                return self.answer(int(fault[0]), b'fault\n')
        if '/thredds/dodsC/' in path:
            return self.dap(path, parsed.query)
        file = os.path.realpath(os.path.join(ROOT, path.lstrip('/')))
        if not file.startswith(os.path.realpath(ROOT) + os.sep) or not os.path.isfile(file):
            return self.answer(404, b'not found\n')
        with open(file, 'rb') as f:
            data = f.read()
        stat = os.stat(file)
        etag = '"%s"' % hashlib.sha1(data).hexdigest()[:16]
        modified = email.utils.formatdate(int(stat.st_mtime), usegmt=True)
        headers = [('ETag', etag), ('Last-Modified', modified), ('Accept-Ranges', 'bytes')]
        if fault and fault[0] == 'cut':
            self.record(200, fault[1])
            self.send_response(200)
            for name, value in headers:
                self.send_header(name, value)
            self.send_header('Content-Length', str(len(data)))
            self.end_headers()
            self.wfile.write(data[:fault[1]])
            self.wfile.flush()
            self.close_connection = True
            return
        if self.headers.get('If-None-Match') == etag or \
                (self.headers.get('If-None-Match') is None and self.headers.get('If-Modified-Since') == modified):
            return self.answer(304, b'', headers)
        wanted = re.fullmatch(r'bytes=(\d+)-(\d*)', self.headers.get('Range', ''))
        if_range = self.headers.get('If-Range')
        if wanted and (if_range is None or if_range in (etag, modified)):
            first = int(wanted.group(1))
            last = min(int(wanted.group(2)) if wanted.group(2) else len(data) - 1, len(data) - 1)
            if first > last:
                return self.answer(416, b'', [('Content-Range', 'bytes */%d' % len(data))])
            return self.answer(206, data[first:last + 1],
                               headers + [('Content-Range', 'bytes %d-%d/%d' % (first, last, len(data)))])
        return self.answer(200, data, headers)

    def dap(self, path, query):
        base, _, suffix = path.rpartition('.')
        file = os.path.join(ROOT, base.replace('/thredds/dodsC/', '/thredds/fileServer/').lstrip('/'))
        if suffix not in ('dds', 'das', 'dods') or not os.path.isfile(file):
            return self.answer(404, b'Error {\n    code = 404;\n    message = "not found";\n};\n')
        with netCDF4.Dataset(file) as dataset:
            dataset.set_auto_maskandscale(False)
            name = os.path.basename(base)
            try:
                chosen = parse_constraint(query, dataset)
            except ValueError as error:
                return self.answer(400, ('Error {\n    code = 400;\n    message = "%s";\n};\n' % error).encode())
            if suffix == 'das':
                return self.answer(200, das(dataset).encode(), [('Content-Description', 'dods-das')])
            text = dds(dataset, chosen, name)
            if suffix == 'dds':
                return self.answer(200, text.encode(), [('Content-Description', 'dods-dds')])
            body = text.encode() + b'\nData:\n' + b''.join(xdr(dataset.variables[n], s) for n, s in chosen)
            return self.answer(200, body, [('Content-Description', 'dods-data'),
                                           ('Content-Type', 'application/octet-stream')])


server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
with open(PORT_FILE + '.part', 'w') as f:
    f.write(str(server.server_address[1]))
os.rename(PORT_FILE + '.part', PORT_FILE)
server.serve_forever()
