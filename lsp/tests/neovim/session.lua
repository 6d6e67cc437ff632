-- Opens a profile in headless Neovim with belvane-lsp attached, waits for its
-- diagnostics, asks for a hover and a definition, and prints what came back.
-- Every path ends Neovim: a Lua error would otherwise leave it running.

local function write(line)
  io.stdout:write(line .. '\n')
end

local function session()
  local server = os.getenv('BELVANE_LSP')
  local profile = os.getenv('PROFILE')
  vim.cmd('edit ++enc=cp1251 ' .. vim.fn.fnameescape(profile))
  local bufnr = vim.api.nvim_get_current_buf()
  local exit_code = nil
  local client_id = vim.lsp.start_client({
    name = 'belvane',
    cmd = { server },
    root_dir = vim.fn.fnamemodify(profile, ':h'),
    on_exit = function(code) exit_code = code end,
  })
  vim.lsp.buf_attach_client(bufnr, client_id)

  local diagnostics = {}
  vim.wait(10000, function()
    diagnostics = vim.diagnostic.get(bufnr)
    return #diagnostics > 0
  end, 10)
  for _, d in ipairs(diagnostics) do
    write(string.format('diagnostic %d:%d-%d:%d %s', d.lnum, d.col, d.end_lnum, d.end_col, d.message))
  end

  local uri = vim.uri_from_bufnr(bufnr)
  local function ask(method, line, character)
    local params = { textDocument = { uri = uri }, position = { line = line, character = character } }
    local answers = vim.lsp.buf_request_sync(bufnr, method, params, 10000) or {}
    for _, answer in pairs(answers) do
      if answer.result then
        return answer.result
      end
    end
  end

  local hover = ask('textDocument/hover', 3, 11)
  write('hover ' .. (hover and (hover.contents.value:gsub('\n', '|')) or 'none'))
  local definition = ask('textDocument/definition', 3, 21)
  local location = definition and (definition[1] or definition)
  if location then
    write(string.format('definition %s %d:%d', vim.uri_to_fname(location.uri), location.range.start.line,
      location.range.start.character))
  else
    write('definition none')
  end

  vim.lsp.stop_client(client_id)
  vim.wait(5000, function() return exit_code ~= nil end, 10)
  write('server exit ' .. tostring(exit_code))
end

local ok, err = xpcall(session, debug.traceback)
if not ok then
  io.stderr:write(tostring(err) .. '\n')
  vim.cmd('cquit 3')
end
vim.cmd('qall!')
